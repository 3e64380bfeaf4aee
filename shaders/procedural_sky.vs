#version 410 core
// One triangle covering the screen at the far plane.
out vec2 screenUV;

void main()
{
    screenUV = vec2((gl_VertexID * 2) & 2, gl_VertexID & 2);
    gl_Position = vec4(screenUV * 2.0 - 1.0, 1.0, 1.0);
}
