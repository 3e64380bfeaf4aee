#version 410 core
// Converts the composed frame for the display: sRGB-decoded, scaled to the paper-white level.
#include "lib/srgb.glsl"

in vec2 vUV;

uniform sampler2D uFrame;
uniform float uScale;

out vec4 fragColor;

void main()
{
    vec3 encoded = max(texture(uFrame, vUV).rgb, vec3(0.0));
    fragColor = vec4(krSrgbToLinear(encoded) * uScale, 1.0);
}
