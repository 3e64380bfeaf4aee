#version 410 core
// A lightning ribbon: world-space corners with their place across the ribbon and brightness.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aAcrossBrightness;
out float across;
out float brightness;

uniform mat4 view;
uniform mat4 projection;

void main()
{
    across = aAcrossBrightness.x;
    brightness = aAcrossBrightness.y;
    gl_Position = projection * view * vec4(aPosition, 1.0);
}
