#version 410 core
uniform samplerCube uCube;
uniform vec3 uDirection;

out vec4 fragColor;

void main()
{
    fragColor = texture(uCube, uDirection);
}
