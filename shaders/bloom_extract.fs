#version 410 core
// The bright part of the scene: the excess over the threshold of the largest channel, compressed
// by a soft knee, carried by the pixel's colour.
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D sceneTexture;
uniform float threshold = 1.0;

void main()
{
    vec3 colour = texture(sceneTexture, TexCoords).rgb;
    float brightness = max(max(colour.r, colour.g), colour.b);
    if (brightness > threshold) {
        float excess = brightness - threshold;
        float soft = excess / (excess + 1.0);
        FragColor = vec4(colour * (soft / brightness), 1.0);
    } else {
        FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    }
}
