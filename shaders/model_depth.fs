#version 410 core
// Cut-out texels leave no depth.
uniform sampler2D basic_texture;
uniform bool enable_transparency;

in vec2 vUV;

void main()
{
    if (enable_transparency && texture(basic_texture, vUV).a < 0.5)
        discard;
}
