#version 410 core
// Area map water: the tile's water texture tinted by the body's fog colour, slowly drifting, laid
// over the ground and objects; it fades out over the last stretch before the map border.
in vec3 vWorld;
flat in int vTextureId;
out vec4 fragColor;

uniform float time;
uniform float tileWidth;
uniform float terrainWidth;    // world units
uniform float terrainHeight;
uniform float fadeDistance;
uniform vec3 waterFogColor;
uniform sampler2DArray basic_texture;

void main()
{
    float layers = float(textureSize(basic_texture, 0).z);
    vec2 uv = vWorld.xz / (tileWidth * 4.0) + vec2(time * 0.005, 0.0);
    vec3 colour = mix(texture(basic_texture, vec3(uv, clamp(float(vTextureId), 0.0, layers - 1.0))).rgb, waterFogColor, 0.5);
    vec2 toBorder = min(vWorld.xz, vec2(terrainWidth, terrainHeight) - vWorld.xz);
    float edge = fadeDistance > 0.0 ? clamp(min(toBorder.x, toBorder.y) / fadeDistance, 0.0, 1.0) : 1.0;
    fragColor = vec4(colour, 0.85 * edge);
}
