#version 410 core
// A celestial body's model placed by its single instance matrix.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 4) in mat4 aInstance;
out vec2 texCoord;

uniform mat4 view;
uniform mat4 projection;

void main()
{
    texCoord = aTexCoord;
    gl_Position = projection * view * aInstance * vec4(aPosition, 1.0);
}
