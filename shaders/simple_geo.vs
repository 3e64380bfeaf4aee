#version 410 core
// A static mesh drawn once per instance matrix (far sprites, debug meshes).
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in mat4 aInstance;

uniform mat4 projection_view;

out vec2 vUV;
out vec3 vNormal;

void main()
{
    vUV = aUV;
    vNormal = mat3(aInstance) * aNormal;
    gl_Position = projection_view * aInstance * vec4(aPos, 1.0);
}
