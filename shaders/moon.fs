#version 410 core
// A celestial body lit by nothing but itself: the painted disc brightened, its halo left as drawn.
// Raw mode adds the model's own colours and keeps the target's alpha.
in vec2 texCoord;
out vec4 FragColor;

uniform sampler2D basic_texture; // the model's own texture, bound by its draw
uniform float moonBrightness = 1.0;
uniform vec3 moonTint = vec3(1.0);
uniform float moonOpacity = 1.0;
uniform bool moonHdr = false;
uniform bool moonRaw = false;

void main()
{
    vec4 albedo = texture(basic_texture, texCoord);
    albedo.rgb *= albedo.a; // colour-keyed texels carry no light
    float sum = albedo.r + albedo.g + albedo.b;
    if (moonRaw) {
        if (sum < 0.003) {
            discard;
        }
        FragColor = vec4(albedo.rgb * moonOpacity, 0.0);
        return;
    }
    float luma = dot(albedo.rgb, vec3(0.299, 0.587, 0.114));
    float coverage = max(clamp(1.6 * luma, 0.0, 1.0), smoothstep(0.02, 0.18, luma));
    float gain = mix(1.0, moonBrightness, smoothstep(0.06, 0.30, luma));
    vec3 lit = albedo.rgb * moonTint * gain;
    if (!moonHdr) {
        lit = 1.0 - exp(-1.4 * lit);
    }
    float alpha = coverage * moonOpacity;
    if (alpha < 0.001 && sum < 0.003) {
        discard;
    }
    FragColor = vec4(lit * moonOpacity, alpha);
}
