#version 410 core
// The unit cube seen from its centre through one face's view, for cube convolutions.
layout(location = 0) in vec3 position;

uniform mat4 projection;
uniform mat4 view;

out vec3 localPos;

void main()
{
    localPos = position;
    gl_Position = projection * mat4(mat3(view)) * vec4(position, 1.0);
}
