#version 410 core
// Depth of animated bodies for a shadow map: the vertex of two clip frames fetched from the
// animation texture and blended. Bodies animate; they do not sway.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 3) in float aFaceValue;
layout(location = 4) in mat4 aInstance;
layout(location = 8) in uint aVertexIndex;

uniform mat4 lightSpaceMatrix;
uniform bool useAnimation;
uniform sampler2D animationTexture;
uniform float animationFrameA;
uniform float animationFrameB;
uniform float animationBlend;

out vec2 vUV;
out float vFaceValue;
out float vSwayWeight;
#ifdef RAY_PREPASS
#define KR_RAY_PREPASS_VERTEX 1
#include "lib/ray_prepass.glsl"
#endif

vec3 framePosition(float frame)
{
    vec2 size = vec2(textureSize(animationTexture, 0));
    return texture(animationTexture, (vec2(float(aVertexIndex), frame) + 0.5) / size).xyz;
}

void main()
{
    vec3 position = aPos;
    if (useAnimation)
        position = mix(framePosition(animationFrameA), framePosition(animationFrameB), animationBlend);
    vec4 world = aInstance * vec4(position, 1.0);
    vUV = aUV;
    vFaceValue = aFaceValue;
    vSwayWeight = 0.0;
#ifdef RAY_PREPASS
    krRayPrepassVertex(world.xyz);
#endif
    gl_Position = lightSpaceMatrix * world;
}
