#version 410 core
// One triangle covering the screen, made from the vertex index.
void main()
{
    vec2 p = vec2((gl_VertexID * 2) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
