#ifndef KR_PUDDLE_INCLUDED
#define KR_PUDDLE_INCLUDED
// Rain pools: how deep the pool at a map place is for a fill level, and the tilt the falling
// drops' rings give its surface. The including shader declares "uPuddleBase" (red: how low the
// ground lies in its hollow, green: how soft the pool's edge is), "puddleFill" and "time".

float krPuddlePool(vec2 mapUV)
{
    vec2 base = texture(uPuddleBase, mapUV).rg;
    return clamp((puddleFill - (1.0 - base.r)) / max(base.g, 0.05), 0.0, 1.0);
}

// The drop rings at a world place with drops falling at a rate (rings a second per cell).
vec2 krPuddleDropRings(vec2 xz, float rate)
{
    vec2 cell = floor(xz / 3.0);
    float phase = fract(time * rate + fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453));
    vec2 centre = (cell + 0.5) * 3.0;
    vec2 offset = xz - centre;
    float r = length(offset);
    float wave = sin((r - phase * 3.0) * 6.2831853) * (1.0 - phase) * smoothstep(1.5, 0.0, r);
    return r > 0.0001 ? offset / r * wave : vec2(0.0);
}

// The pool's surface normal at a world place: the drop rings tilt it while it rains, fading out
// between 60 and 160 units from the viewer.
vec3 krPuddleNormal(vec2 xz, float rain, float distanceToViewer)
{
    float ringFade = 1.0 - smoothstep(60.0, 160.0, distanceToViewer);
    if (rain <= 0.0 || ringFade <= 0.0)
        return vec3(0.0, 1.0, 0.0);
    vec2 tilt = krPuddleDropRings(xz, mix(0.35, 1.5, rain)) * ringFade;
    return normalize(vec3(-0.35 * tilt.x, 1.0, -0.35 * tilt.y));
}
#endif
