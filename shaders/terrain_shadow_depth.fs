#version 410 core
// Depth only; RAY_PREPASS writes each pixel's surface for the ray visibility phase.
#ifdef RAY_PREPASS
#include "lib/ray_prepass.glsl"
#endif

void main()
{
#ifdef RAY_PREPASS
    krRayPrepassWrite(krRayPrepassNormal());
#endif
}
