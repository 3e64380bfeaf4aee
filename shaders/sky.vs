#version 410 core
// The legacy sky box: a cube around the eye, seen through the view's rotation only, drawn at the
// far plane so everything in the world covers it.
layout(location = 0) in vec3 aPos;

uniform mat4 view;
uniform mat4 projection;

out vec3 vDirection;

void main()
{
    vDirection = aPos;
    vec4 clip = projection * view * vec4(aPos, 1.0);
    gl_Position = clip.xyww;
}
