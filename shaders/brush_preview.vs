#version 410 core
// The brush overlay laid on the ground: world position and the brush-local position (-1..1).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;

uniform mat4 projection_view;

out vec2 LocalPos;
out vec2 WorldPosXZ;

void main()
{
    LocalPos = aLocal;
    WorldPosXZ = aPosition.xz;
    gl_Position = projection_view * vec4(aPosition, 1.0);
}
