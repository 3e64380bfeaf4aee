// Rotation of a point about a horizontal axis through a pivot (Rodrigues' formula): a positive
// angle turns the pivot's up direction toward the given horizontal direction, lengths kept.
// Included before lib/foliage_push.glsl and lib/trunk_flex.glsl, which use it.
vec3 krTurnToward(vec3 p, vec3 pivot, vec2 toward, float theta)
{
    vec3 axis = vec3(toward.y, 0.0, -toward.x);
    vec3 v = p - pivot;
    float c = cos(theta), s = sin(theta);
    return pivot + v * c + cross(axis, v) * s + axis * dot(axis, v) * (1.0 - c);
}
