#version 410 core
// Upsamples the off-screen cloud layer (premultiplied) with four bilinear taps half a texel out,
// a 1-2-1 filter that removes the march's grain at the layer's own resolution.
in vec2 TexCoords;

uniform sampler2D cloudLayer;
uniform vec2 texelSize;

out vec4 FragColor;

void main()
{
    vec2 h = texelSize * 0.5;
    FragColor = 0.25 * (texture(cloudLayer, TexCoords + vec2(-h.x, -h.y)) + texture(cloudLayer, TexCoords + vec2(h.x, -h.y)) +
                        texture(cloudLayer, TexCoords + vec2(-h.x, h.y)) + texture(cloudLayer, TexCoords + vec2(h.x, h.y)));
}
