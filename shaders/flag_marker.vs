#version 410 core
// The map editor's flag markers: short vertical lines in the colour of their flag kind.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;

uniform mat4 projection_view;

out vec3 vColor;

void main()
{
    vColor = aColor;
    gl_Position = projection_view * vec4(aPosition, 1.0);
}
