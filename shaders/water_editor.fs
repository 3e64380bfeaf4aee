#version 410 core
// The editor's water: each tile's water texture, half see-through, danger tiles striped red, the
// cells along an ocean border tinted so the painter sees where the sea continues, and the death
// focus opening the water around a body.
in vec3 vWorld;
flat in int vTextureId;
flat in int vDanger;
out vec4 fragColor;

uniform float time;
uniform float tileWidth;
uniform float terrainWidth;    // cells
uniform float terrainHeight;
uniform vec4 oceanBorders;     // west, east, north, south
uniform vec3 cameraPos;
uniform float view_distance;
uniform vec3 deathFocusPos;
uniform float deathFocusStrength;
uniform vec3 waterFogColor;
uniform sampler2DArray basic_texture;

void main()
{
    float layers = float(textureSize(basic_texture, 0).z);
    vec2 uv = vWorld.xz / (tileWidth * 4.0) + vec2(time * 0.01, 0.0);
    vec3 colour = texture(basic_texture, vec3(uv, clamp(float(vTextureId), 0.0, layers - 1.0))).rgb;
    colour = mix(colour, waterFogColor, 0.3);
    if (vDanger == 1 && fract((vWorld.x + vWorld.z) / tileWidth) < 0.5) colour = mix(colour, vec3(1.0, 0.0, 0.0), 0.5);
    vec2 cell = vWorld.xz / tileWidth;
    vec4 nearBorder = step(vec4(cell.x, terrainWidth - cell.x, cell.y, terrainHeight - cell.y), vec4(2.0));
    if (dot(nearBorder, oceanBorders) > 0.0) colour = mix(colour, vec3(0.0, 0.3, 0.8), 0.4);
    float alpha = 0.6;
    float focus = 1.0 - smoothstep(0.0, 3.0 * tileWidth, length(vWorld.xz - deathFocusPos.xz));
    alpha *= 1.0 - 0.8 * clamp(deathFocusStrength, 0.0, 1.0) * focus;
    float fade = clamp(length(vWorld - cameraPos) / max(view_distance, 1.0), 0.0, 1.0);
    fragColor = vec4(colour, alpha * (1.0 - fade * fade));
}
