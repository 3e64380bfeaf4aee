#version 410 core
// Terrain depth for shadow maps and the camera's depth prepass: world positions from either vertex
// layout through the light's (or the camera's) view-projection.
layout(location = 0) in vec3 aPos;

uniform mat4 lightSpaceMatrix;

void main()
{
    gl_Position = lightSpaceMatrix * vec4(aPos, 1.0);
}
