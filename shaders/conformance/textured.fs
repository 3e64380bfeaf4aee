#version 410 core
in vec2 vUV;

uniform sampler2D uTexture;
uniform float uLod;

out vec4 fragColor;

void main()
{
    fragColor = textureLod(uTexture, vUV, uLod);
}
