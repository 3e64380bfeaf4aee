#version 410 core
// A translucent brush with the tile grid inside it and a brighter rim.
in vec2 LocalPos;
in vec2 WorldPosXZ;

uniform vec4 brushColor;
uniform int isSquare;
uniform float tileSize = 16.0;

out vec4 FragColor;

void main()
{
    float dist = isSquare == 1 ? max(abs(LocalPos.x), abs(LocalPos.y)) : length(LocalPos);
    if (dist > 1.0) discard;
    // 0 on a tile edge (a multiple of the tile size), 1 at a tile's centre.
    float gx = 1.0 - abs(fract(WorldPosXZ.x / tileSize) - 0.5) * 2.0;
    float gz = 1.0 - abs(fract(WorldPosXZ.y / tileSize) - 0.5) * 2.0;
    bool onGrid = gx < 0.08 || gz < 0.08;
    float alpha = brushColor.a * (onGrid ? 0.8 : 0.3);
    if (dist > 0.96) {
        float ring = smoothstep(0.96, 0.98, dist) * (1.0 - smoothstep(0.98, 1.0, dist));
        alpha = max(alpha, ring * brushColor.a * 1.5);
    }
    vec3 colour = onGrid ? mix(brushColor.rgb, vec3(1.0), 0.3) : brushColor.rgb;
    FragColor = vec4(colour, alpha);
}
