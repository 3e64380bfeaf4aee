// The crossfade between a world object's mesh and its far sprite: over the band from uLodFadeStart
// to uLodFadeEnd (distance of the instance from the camera) the mesh dissolves out (mode 1) while
// the sprite dissolves in (mode 2) through the same ordered dither inverted, so together they
// cover every pixel once. The sprite's core keeps its opaque texels, the fringe the others.
uniform int uLodFadeMode;
uniform float uLodFadeStart;
uniform float uLodFadeEnd;
uniform bool uBillboardFringe;

float krLodDither(vec2 pixel)
{
    const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                      3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 p = ivec2(mod(pixel, 4.0));
    return (bayer[p.y * 4 + p.x] + 0.5) / 16.0;
}

// Whether the fragment of an instance this far away is dropped by the crossfade.
bool krLodFadesOut(float instanceDistance, vec2 pixel)
{
    if (uLodFadeMode == 0) return false;
    float spriteShare = smoothstep(uLodFadeStart, uLodFadeEnd, instanceDistance);
    bool spritePixel = krLodDither(pixel) < spriteShare;
    return uLodFadeMode == 1 ? spritePixel : !spritePixel;
}

// Whether a sprite texel of this alpha belongs to the other of the core and fringe draws.
bool krSpriteTexelElsewhere(float alpha)
{
    return uBillboardFringe ? (alpha >= 0.5 || alpha < 0.02) : alpha < 0.5;
}
