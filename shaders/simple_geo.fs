#version 410 core
// The texture as it is; texels without opacity are holes.
in vec2 vUV;
in vec3 vNormal;

uniform sampler2D basic_texture;

out vec4 fragColor;

void main()
{
    vec4 colour = texture(basic_texture, vUV);
    if (colour.a < 0.5)
        discard;
    fragColor = vec4(colour.rgb, 1.0);
}
