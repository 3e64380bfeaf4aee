#version 410 core
// The sea bed under the ocean sheet, its vertices in world space with the terrain layer they wear.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in float texLayer;

uniform mat4 MVP;
uniform mat4 model;

out vec3 vWorld;
out vec3 vNormal;
out float vLayer;

void main()
{
    vWorld = (model * vec4(position, 1.0)).xyz;
    vNormal = mat3(model) * normal;
    vLayer = texLayer;
    gl_Position = MVP * vec4(position, 1.0);
}
