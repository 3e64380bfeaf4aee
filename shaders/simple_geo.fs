#version 410 core
// The texture as it is; texels without opacity are holes. Debug overlays draw in one flat
// colour instead (useCustomColor).
in vec2 vUV;
in vec3 vNormal;

uniform sampler2D basic_texture;
uniform bool useCustomColor;
uniform vec3 customColor;

out vec4 fragColor;

void main()
{
    if (useCustomColor) {
        fragColor = vec4(customColor, 1.0);
        return;
    }
    vec4 colour = texture(basic_texture, vUV);
    if (colour.a < 0.5)
        discard;
    fragColor = vec4(colour.rgb, 1.0);
}
