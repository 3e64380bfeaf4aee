#version 410 core
// One axis of the bloom's 9-tap Gaussian, one source texel a step.
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D sourceTexture;
uniform bool horizontal;

const float kWeights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(sourceTexture, 0));
    vec2 step = horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    vec3 sum = texture(sourceTexture, TexCoords).rgb * kWeights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(sourceTexture, TexCoords + step * float(i)).rgb * kWeights[i];
        sum += texture(sourceTexture, TexCoords - step * float(i)).rgb * kWeights[i];
    }
    FragColor = vec4(sum, 1.0);
}
