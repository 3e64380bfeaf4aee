#version 410 core
// Two samplers on different units: the colour of zUnitZero with the alpha of aOnUnitSix.
in vec2 vUV;

uniform sampler2D aOnUnitSix;
uniform sampler2D zUnitZero;

out vec4 fragColor;

void main()
{
    fragColor = vec4(texture(zUnitZero, vUV).rgb, texture(aOnUnitSix, vUV).a);
}
