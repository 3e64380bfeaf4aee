#version 410 core
// The curtain seen from outside the map: the body's fog colour, denser with depth, thinner along
// the shore, faded into the distance colour.
in vec3 vWorld;
in float vDepthShare;
out vec4 fragColor;

uniform vec3 cameraPos;
uniform float tileWidth;
uniform float terrainWidth;
uniform float terrainHeight;
uniform float view_distance;
uniform float visibilityMultiplier;
uniform float dawnFogIntensity;
uniform vec3 sunColor;
uniform vec4 distanceColor;
uniform vec4 oceanBorders;
uniform vec3 waterFogColor;
uniform float minSurfaceOpacity;
uniform float waterSeeThrough;
uniform sampler2D shoreDistanceTexture;

void main()
{
    vec2 cellUV = vWorld.xz / (max(vec2(terrainWidth, terrainHeight), vec2(1.0)) * tileWidth);
    float shore = texture(shoreDistanceTexture, cellUV).r;
    vec3 colour = waterFogColor * mix(vec3(1.0), sunColor, 0.3) * (1.0 - 0.5 * vDepthShare);
    float alpha = mix(0.6, 0.95, vDepthShare) * (1.0 - 0.5 * clamp(waterSeeThrough, 0.0, 1.0));
    if (shore > 0.0) alpha *= clamp(shore * 255.0 / 2.0, 0.5, 1.0);
    alpha = max(alpha, minSurfaceOpacity);
    float fade = clamp(length(vWorld - cameraPos) / max(view_distance * visibilityMultiplier, 1.0), 0.0, 1.0);
    colour = mix(colour, distanceColor.rgb, fade * fade * (1.0 - 0.5 * dawnFogIntensity));
    fragColor = vec4(colour, alpha);
}
