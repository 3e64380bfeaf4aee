#version 410 core
// The classic cloud layer (the flat plane or the dome above the eye), seen through the view's
// rotation only, drawn at the far plane like the sky box.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;

uniform mat4 view;
uniform mat4 projection;

out vec3 vDirection;
out vec2 vUV;

void main()
{
    vDirection = aPos;
    vUV = aUV;
    vec4 clip = projection * view * vec4(aPos, 1.0);
    gl_Position = clip.xyww;
}
