#version 410 core
// The finished cloud layer over the frame: a full-screen quad pinned to the far plane, so the
// less-or-equal depth test keeps it off everything drawn before it.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;

out vec2 TexCoords;

void main()
{
    TexCoords = aTexCoord;
    gl_Position = vec4(aPosition, 1.0, 1.0);
}
