// The caustic lines sunlight draws through a wavy water surface, anchored to the world's x and z
// and drifting with time: 0 between the lines, 1 on them.
float krWaterCaustics(vec2 worldXZ, float t)
{
    float a = sin(worldXZ.x * 0.31 + t * 1.1) + sin(worldXZ.y * 0.27 - t * 0.9) + sin((worldXZ.x + worldXZ.y) * 0.19 + t * 0.7);
    float line = 1.0 - abs(a) / 3.0;
    line *= line;
    line *= line;
    return line * line;
}
