#version 410 core
// A 12 x 12 Gaussian over the occlusion, offsets shifted by half a texel.
in vec2 TexCoords;
out float FragColor;

uniform sampler2D ssaoInput;

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(ssaoInput, 0));
    float sum = 0.0;
    float weights = 0.0;
    for (int y = -6; y < 6; ++y) {
        for (int x = -6; x < 6; ++x) {
            vec2 offset = vec2(float(x) + 0.5, float(y) + 0.5);
            float w = exp(-dot(offset, offset) / 18.0);
            sum += texture(ssaoInput, TexCoords + offset * texel).r * w;
            weights += w;
        }
    }
    FragColor = sum / weights;
}
