#version 410 core
// Static and instanced glTF meshes, with an optional sway in the wind.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 normal;
layout(location = 3) in float faceAlpha;
layout(location = 4) in mat4 instancedMatrix;
layout(location = 8) in vec4 tangent;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 cameraPos;
uniform float terrainWidth = 512.0;
uniform float terrainHeight = 512.0;
uniform float tileWidth = 16.0;
uniform float time;
uniform mat4 lightSpaceMatrix;
uniform bool enableShadows = false;
uniform float windStrength = 0.0;
uniform vec2 windDirection = vec2(1.0, 0.0);
uniform float windSpeed = 2.0;
uniform float windInfluence = 0.0;

out vec2 v_texCoord;
out vec3 v_worldPos;
out vec3 v_normal;
out vec3 v_tangent;
out vec3 v_bitangent;
out vec3 v_viewDir;
out vec2 v_fogMapCoord;
out vec4 v_fragPosLightSpace;
out float v_birthTime;

void main()
{
    vec3 placed = position;
    if (windStrength > 0.0 && windInfluence > 0.0) {
        float heightFactor = smoothstep(0.0, 3.0, placed.y);
        float phase = 0.1 * instancedMatrix[3].x + 0.13 * instancedMatrix[3].z;
        float primary = sin(time * windSpeed + phase + 0.3 * placed.x + 0.3 * placed.z);
        float secondary = 0.3 * sin(1.3 * time * windSpeed + 1.7 * phase + 0.5 * placed.x);
        float sway = (primary + secondary) * windStrength * heightFactor * windInfluence;
        placed.x += sway * windDirection.x;
        placed.z += sway * windDirection.y;
    }
    // The instance's grass birth time rides in element [0][3]; it is no part of the placement.
    v_birthTime = instancedMatrix[0][3];
    mat4 instance = instancedMatrix;
    instance[0][3] = 0.0;
    mat4 placement = model * instance;
    vec4 world = placement * vec4(placed, 1.0);
    v_worldPos = world.xyz;
    v_texCoord = texCoord;
    mat3 normalMatrix = mat3(transpose(inverse(placement)));
    v_normal = normalMatrix * normal;
    v_tangent = normalMatrix * tangent.xyz;
    v_bitangent = cross(v_normal, v_tangent) * tangent.w;
    v_viewDir = normalize(cameraPos - world.xyz);
    v_fogMapCoord = vec2(world.x / (terrainWidth * tileWidth), world.z / (terrainHeight * tileWidth));
    v_fragPosLightSpace = enableShadows ? lightSpaceMatrix * world : vec4(0.0);
    gl_Position = projection * view * world;
}
