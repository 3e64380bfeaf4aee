#version 410 core
// Temporal accumulation of the cloud march: last frame's result, reprojected through last frame's
// view-projection and clamped to the current 3x3 neighbourhood, mixed into the current frame.
// Both images are premultiplied, so the mix is linear.
in vec2 TexCoords;

uniform sampler2D current;
uniform sampler2D history;
uniform mat4 invViewProj;
uniform mat4 prevViewProj;
uniform float blend = 0.85;
uniform bool historyValid = false;
uniform vec2 texelSize;

out vec4 FragColor;

void main()
{
    vec4 cur = texture(current, TexCoords);
    FragColor = cur;
    if (!historyValid || blend <= 0.0) return;
    vec4 far = invViewProj * vec4(TexCoords * 2.0 - 1.0, 1.0, 1.0);
    vec3 direction = normalize(far.xyz / far.w);
    vec4 prev = prevViewProj * vec4(direction, 0.0);
    if (prev.w <= 1e-5) return;
    vec2 prevUV = prev.xy / prev.w * 0.5 + 0.5;
    if (any(lessThan(prevUV, vec2(0.0))) || any(greaterThan(prevUV, vec2(1.0)))) return;
    vec4 lo = cur;
    vec4 hi = cur;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec4 neighbour = texture(current, TexCoords + vec2(x, y) * texelSize);
            lo = min(lo, neighbour);
            hi = max(hi, neighbour);
        }
    }
    vec4 spread = (hi - lo) * 0.25 + 0.01;
    vec4 past = clamp(texture(history, prevUV), lo - spread, hi + spread);
    FragColor = mix(cur, past, blend);
}
