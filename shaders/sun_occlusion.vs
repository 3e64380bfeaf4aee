#version 410 core
// The occlusion query's quad, covering the small viewport around the sun.
layout(location = 0) in vec2 aPosition;

void main()
{
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
