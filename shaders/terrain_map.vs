#version 410 core
// The terrain seen by the area map: shared-grid or per-tile vertices placed by the map's matrix.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in uvec2 aTextureIds;

uniform mat4 MVP;
uniform mat4 model;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
flat out uvec2 vTextureIds;

void main()
{
    vWorld = (model * vec4(aPos, 1.0)).xyz;
    vNormal = mat3(model) * aNormal;
    vUV = aUV;
    vTextureIds = aTextureIds;
    gl_Position = MVP * vec4(aPos, 1.0);
}
