#version 410 core
// Shadow-map depth: fragments outside the sway band [swayMin, swayMax] leave no depth, and with
// the alpha test neither do cut-out texels. Legacy foliage cards are colour-keyed, so the test is
// by texture alpha alone.
uniform float swayMin;
uniform float swayMax;
uniform sampler2D alphaTexture;
uniform bool enableAlphaTest;

in vec2 vUV;
in float vFaceValue;
in float vSwayWeight;
#ifdef RAY_PREPASS
#include "lib/ray_prepass.glsl"
#endif

void main()
{
#ifdef RAY_PREPASS
    vec3 normal = krRayPrepassNormal();
#endif
    if (vSwayWeight < swayMin || vSwayWeight > swayMax)
        discard;
    if (enableAlphaTest && texture(alphaTexture, vUV).a < 0.5)
        discard;
#ifdef RAY_PREPASS
    krRayPrepassWrite(normal);
#endif
}
