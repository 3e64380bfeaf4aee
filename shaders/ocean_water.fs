#version 410 core
// The ocean sheet: the water texture layer under the sky's reflection, shore foam where the map's
// shore distances reach it, the flashlight near the viewer and the distance fade; the ground fog
// zones end at the map border.
in vec3 vWorld;
in float vCell;
out vec4 fragColor;

uniform vec3 cameraPos;
uniform int cameraUnderwater;
uniform float time;
uniform float tileWidth;
uniform float view_distance;
uniform float visibilityMultiplier;
uniform float dawnFogIntensity;
uniform vec3 sunWorldDir;
uniform vec3 sunColor;
uniform int lightAmplificationMode;
uniform float rainIntensity;
uniform vec4 distanceColor;
uniform float cloudShadowStrength;
uniform bool enableFlashlight;
uniform int waterTextureLayer;
uniform vec3 waterFogColor;
uniform sampler2DArray basic_texture;
uniform sampler2D skyTexture;
uniform sampler2D shoreDistanceTexture;

void main()
{
    vec2 uv = vWorld.xz / (tileWidth * 4.0) + vec2(time * 0.01, time * 0.007);
    float layers = float(textureSize(basic_texture, 0).z);
    vec3 body = texture(basic_texture, vec3(uv, clamp(float(waterTextureLayer), 0.0, layers - 1.0))).rgb;
    vec3 viewDir = normalize(vWorld - cameraPos);
    vec3 bounce = reflect(viewDir, vec3(0.0, 1.0, 0.0));
    vec3 sky = texture(skyTexture, bounce.xz * 0.5 + 0.5).rgb;
    float fresnel = 0.02 + 0.98 * pow(1.0 - clamp(-viewDir.y, 0.0, 1.0), 5.0);
    vec3 colour = mix(mix(body, waterFogColor, 0.4), sky, 0.4 + 0.6 * fresnel) * (1.0 - 0.2 * cloudShadowStrength);
    colour += sunColor * pow(max(dot(bounce, normalize(sunWorldDir)), 0.0), 64.0);
    float shore = texture(shoreDistanceTexture, vec2(vCell, 0.5)).r;
    colour += vec3(0.1) * (shore > 0.0 ? 1.0 - smoothstep(1.0 / 255.0, 3.0 / 255.0, shore) : 0.0);
    if (enableFlashlight) colour += vec3(0.15) * (1.0 - smoothstep(0.0, 300.0, length(vWorld - cameraPos)));
    if (lightAmplificationMode > 0) colour = vec3(dot(colour, vec3(0.333))) * vec3(0.4, 1.0, 0.4) * 2.0;
    colour *= 1.0 - 0.25 * rainIntensity;
    float fade = clamp(length(vWorld - cameraPos) / max(view_distance * visibilityMultiplier, 1.0), 0.0, 1.0);
    colour = mix(colour, distanceColor.rgb, fade * fade * (1.0 - 0.5 * dawnFogIntensity));
    fragColor = vec4(colour, cameraUnderwater == 1 ? 0.9 : 0.85);
}
