#version 410 core
// A lamp's glare: a camera-facing square around the sprite's centre.
layout(location = 0) in vec2 aCorner;

uniform mat4 view;
uniform mat4 projection;
uniform vec3 center;
uniform vec3 camRight;
uniform vec3 camUp;
uniform float halfSize;

out vec2 corner;

void main()
{
    corner = aCorner;
    vec3 world = center + (camRight * aCorner.x + camUp * aCorner.y) * halfSize;
    gl_Position = projection * view * vec4(world, 1.0);
}
