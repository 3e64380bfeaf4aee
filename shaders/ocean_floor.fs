#version 410 core
// The sea bed: its terrain layer lit by the sun, darkened by the water above it toward the body's
// fog colour, the flashlight near the viewer, then the distance fade; the ground fog zones end at
// the map border.
in vec3 vWorld;
in vec3 vNormal;
in float vLayer;
out vec4 fragColor;

uniform vec3 cameraPos;
uniform float time;
uniform float tileWidth;
uniform float view_distance;
uniform float visibilityMultiplier;
uniform float dawnFogIntensity;
uniform float sunStrength;
uniform float ambientScale;
uniform float uwClarity;
uniform vec3 sunWorldDir;
uniform vec3 sunColor;
uniform int lightAmplificationMode;
uniform float rainIntensity;
uniform vec4 distanceColor;
uniform bool enableFlashlight;
uniform float waterLevel;
uniform vec3 waterFogColor;
uniform sampler2DArray uTerrainTextures;

void main()
{
    float layers = float(textureSize(uTerrainTextures, 0).z);
    vec3 albedo = texture(uTerrainTextures, vec3(vWorld.xz / tileWidth, clamp(vLayer, 0.0, layers - 1.0))).rgb;
    float sun = max(dot(normalize(vNormal), normalize(sunWorldDir)), 0.0) * sunStrength;
    vec3 colour = albedo * (vec3(0.45 * ambientScale) + sunColor * sun);
    float depth = max(waterLevel - vWorld.y, 0.0);
    colour = mix(colour, waterFogColor, clamp(depth / (40.0 + 200.0 * uwClarity), 0.0, 1.0));
    if (enableFlashlight) colour += vec3(0.15) * (1.0 - smoothstep(0.0, 300.0, length(vWorld - cameraPos)));
    if (lightAmplificationMode > 0) colour = vec3(dot(colour, vec3(0.333))) * vec3(0.4, 1.0, 0.4) * 2.0;
    colour *= 1.0 - 0.25 * rainIntensity;
    float fade = clamp(length(vWorld - cameraPos) / max(view_distance * visibilityMultiplier, 1.0), 0.0, 1.0);
    colour = mix(colour, distanceColor.rgb, fade * fade * (1.0 - 0.5 * dawnFogIntensity));
    fragColor = vec4(colour, 1.0);
}
