#version 410 core
// Writes no colour: only the depth test of the query rectangle counts.
out vec4 FragColor;

void main()
{
    FragColor = vec4(0.0);
}
