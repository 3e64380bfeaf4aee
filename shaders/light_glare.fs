#version 410 core
// The glare of a lamp pointing at the eye: a white-hot core in a coloured halo, fogged with the
// lamp's distance and dimmed by daylight.
in vec2 corner;

uniform vec3 glareColor;
uniform float inCone;
uniform float lampDist;
uniform float daylight = 0.0;
uniform float view_distance = 8000.0;

out vec4 fragColor;

void main()
{
    float r = length(corner);
    if (r >= 1.0) discard;
    float core = pow(1.0 - r, 8.0);
    float halo = (1.0 - r) * (1.0 - r);
    float fog = 1.0 - smoothstep(0.6 * view_distance, view_distance, lampDist);
    float night = 1.0 - 0.7 * daylight;
    float a = inCone * fog * night;
    if (a < 0.002) discard;
    vec3 colour = glareColor * (0.35 * halo + 2.0 * core) + vec3(1.0) * (3.0 * core * inCone);
    fragColor = vec4(colour * a, 1.0);
}
