#version 410 core
// The frame as a picture on a curved tube of scan lines: barrel curvature with black outside the
// tube, a slight horizontal phosphor bleed, darker gaps between the lines and a vignette.
in vec2 TexCoords;

uniform sampler2D screenTexture;
uniform vec2 sourceSize;   // the scan-line grid; only its height is used
uniform vec2 invFrameSize; // one frame pixel

out vec4 FragColor;

void main()
{
    vec2 u = TexCoords * 2.0 - 1.0;
    u *= 1.0 + 0.04 * dot(u, u);
    vec2 c = u * 0.5 + 0.5;
    if (c.x < 0.0 || c.y < 0.0 || c.x > 1.0 || c.y > 1.0) {
        FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 side = vec2(invFrameSize.x, 0.0);
    vec3 colour = 0.85 * texture(screenTexture, c).rgb + 0.075 * texture(screenTexture, c - side).rgb
                  + 0.075 * texture(screenTexture, c + side).rgb;
    float d = 2.0 * abs(fract(c.y * sourceSize.y) - 0.5);
    colour *= 1.0 - 0.2 * d * d;
    vec2 v = TexCoords * 2.0 - 1.0;
    colour *= 1.0 - 0.15 * dot(v, v);
    FragColor = vec4(colour, 1.0);
}
