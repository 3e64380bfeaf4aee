// The vertex inputs of a legacy model (72-byte vertices in buffer 0, instance matrices in buffer 1)
// and its placement: the pose, the instance and the model's scale.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in float aFaceValue;
layout(location = 4) in mat4 aInstance;
layout(location = 8) in uint aOwner;
layout(location = 9) in uint aFlags;
layout(location = 10) in vec3 aFoliage;
layout(location = 11) in vec4 aTransparencyOrPose; // x: transparency; a whole pose vector per instance
layout(location = 12) in vec3 aRestPos;
layout(location = 13) in vec2 aFoliagePart;

uniform mat4 projection_view;
uniform float characterScale;
uniform float uFurShell;
uniform float uFurLength;
uniform vec3 uFurSway;

// World position and normal of this vertex; fur shells push out along the normal.
void placeVertex(vec3 position, vec3 normal, out vec4 world, out vec3 worldNormal)
{
    vec3 local = position;
    if (uFurShell > 0.0)
        local += (normal + uFurSway * uFurShell) * uFurLength * uFurShell / 8.0;
    world = aInstance * vec4(local * characterScale, 1.0);
    worldNormal = mat3(aInstance) * normal;
}
