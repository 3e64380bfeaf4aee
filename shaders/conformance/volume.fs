#version 410 core
in vec2 vUV;

uniform sampler3D uVolume;
uniform float uSlice;

out vec4 fragColor;

void main()
{
    fragColor = texture(uVolume, vec3(vUV, uSlice));
}
