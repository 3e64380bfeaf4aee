#version 410 core
// A bubble: a clear centre in a more opaque membrane with two highlights. A mote: a soft pale speck.
in vec2 texCoord;
in float value;
in float size;
in float fade;

uniform int isMote = 0;

out vec4 fragColor;

void main()
{
    vec2 fromCentre = texCoord - vec2(0.5);
    float d = length(fromCentre);
    if (d > 0.5) discard;
    if (isMote == 1) {
        float core = 1.0 - smoothstep(0.0, 0.5, d);
        fragColor = vec4(0.80, 0.88, 0.92, core * core * value * fade);
        return;
    }
    float edge = smoothstep(0.0, 0.5, d);
    vec3 colour = vec3(0.85, 0.95, 1.0);
    colour += 0.15 * (1.0 - smoothstep(0.0, 0.25, distance(fromCentre, vec2(-0.15, 0.15))));
    colour += 0.2 * (1.0 - smoothstep(0.0, 0.1, distance(fromCentre, vec2(-0.25, 0.2))));
    colour *= 1.0 - 0.3 * edge;
    float alpha = (0.15 + 0.45 * edge + 0.1 * (1.5 - size)) * (1.0 - smoothstep(0.4, 0.5, d));
    fragColor = vec4(colour, clamp(alpha, 0.0, 0.7));
}
