#version 410 core
// A crystal's glint: a soft core with a four-pointed star when it flashes, added to the scene.
in vec2 corner;
in vec3 glint;
in float flash;

out vec4 fragColor;

void main()
{
    vec2 p = corner * 2.0;
    float core = exp(-8.0 * dot(p, p));
    float star = max(exp(-16.0 * abs(p.x)) * exp(-4.0 * abs(p.y)), exp(-16.0 * abs(p.y)) * exp(-4.0 * abs(p.x)));
    fragColor = vec4(glint * (core + 0.35 * star * flash), 1.0);
}
