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
in vec3 vPrepassOffset;
layout(location = 0) out vec4 prepassSurface; // offset from the prepass origin, and 1 where covered
#endif

void main()
{
    if (vSwayWeight < swayMin || vSwayWeight > swayMax)
        discard;
    if (enableAlphaTest && texture(alphaTexture, vUV).a < 0.5)
        discard;
#ifdef RAY_PREPASS
    prepassSurface = vec4(vPrepassOffset, 1.0);
#endif
}
