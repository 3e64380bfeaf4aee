#version 410 core
// Depth of one world-object instance for a shadow map; the sway weight travels on for the band test.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 3) in float aFaceValue;
layout(location = 10) in vec3 aSway; // x: sway weight (0 rigid)

uniform mat4 lightSpaceMatrix;
uniform mat4 model;

out vec2 vUV;
out float vFaceValue;
out float vSwayWeight;
#ifdef RAY_PREPASS
uniform vec3 rayPrepassOrigin;
out vec3 vPrepassOffset;
#endif

void main()
{
    vec4 world = model * vec4(aPos, 1.0);
    vUV = aUV;
    vFaceValue = aFaceValue;
    vSwayWeight = aSway.x;
#ifdef RAY_PREPASS
    vPrepassOffset = world.xyz - rayPrepassOrigin;
#endif
    gl_Position = lightSpaceMatrix * world;
}
