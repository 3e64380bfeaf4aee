#ifndef KR_LIGHT_GRID_INCLUDED
#define KR_LIGHT_GRID_INCLUDED
// Light of the room light grid and the lamp grid near a fragment: each grid texture holds, per
// cell, the light's strength in red; the room texture marks the cells inside the lamp's room.
uniform sampler2D lightGrid;
uniform sampler2D lampGrid;
uniform sampler2D lampGridRoom;
uniform vec2 lightGridOrigin = vec2(0.0);
uniform float lightGridCell = 1.0;
uniform int lightGridSize = 0;
uniform vec2 lampGridOrigin = vec2(0.0);
uniform float lampGridCell = 1.0;
uniform int lampGridSize = 0;
uniform float lightGridBaseY = 0.0;
uniform vec3 lightGridColor = vec3(1.0, 0.8, 0.55);
uniform float lightGridTime = 0.0;
uniform float lightGridBounce = 0.25;

float krGridSample(sampler2D grid, vec2 origin, float cell, int size, vec3 worldPos)
{
    vec2 uv = (worldPos.xz - origin) / (cell * float(size));
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
        return 0.0;
    return texture(grid, uv).r;
}

vec3 krLightGrid(vec3 worldPos, vec3 N, vec3 V, vec3 albedo, float roughness)
{
    if (lightGridSize <= 0 && lampGridSize <= 0)
        return vec3(0.0);
    float strength = 0.0;
    if (lightGridSize > 0)
        strength += krGridSample(lightGrid, lightGridOrigin, lightGridCell, lightGridSize, worldPos);
    if (lampGridSize > 0) {
        float inside = krGridSample(lampGridRoom, lampGridOrigin, lampGridCell, lampGridSize, worldPos);
        float flicker = 0.92 + 0.08 * sin(lightGridTime * 7.0 + worldPos.x * 0.05);
        strength += krGridSample(lampGrid, lampGridOrigin, lampGridCell, lampGridSize, worldPos) * inside * flicker;
    }
    float height = clamp(1.0 - (worldPos.y - lightGridBaseY) / 400.0, 0.0, 1.0);
    float facing = mix(lightGridBounce, 1.0, clamp(N.y * 0.5 + 0.5, 0.0, 1.0));
    float sheen = (1.0 - roughness) * 0.15 * pow(max(dot(N, V), 0.0), 4.0);
    return lightGridColor * strength * height * (albedo * facing + vec3(sheen));
}
#endif
