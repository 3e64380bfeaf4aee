#version 410 core
// Unlit albedo; transparent and black texels (the legacy colour key) are holes.
in vec2 vUV;

uniform sampler2D basic_texture;

out vec4 fragColor;

void main()
{
    vec4 colour = texture(basic_texture, vUV);
    if (colour.a < 0.5 || colour.r + colour.g + colour.b < 0.02)
        discard;
    fragColor = vec4(colour.rgb, 1.0);
}
