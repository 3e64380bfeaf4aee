#version 410 core
in vec2 vUV;

uniform sampler2DArray uTextures;
uniform float uLayer;

out vec4 fragColor;

void main()
{
    fragColor = texture(uTextures, vec3(vUV, uLayer));
}
