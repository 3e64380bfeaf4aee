#version 410 core
// A bubble or a mote of marine snow: a camera-facing quad at the instance's position. Bubbles
// squash and stretch as they rise; motes fade before the cloud's edge and within arm's reach.
layout(location = 0) in vec3 aCorner;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec3 instancePosition;
layout(location = 3) in float instanceSize;
layout(location = 4) in float instanceValue; // a bubble's age, a mote's brightness

uniform mat4 view;
uniform mat4 projection;
uniform float time;
uniform int isMote = 0;
uniform vec3 cameraRight;
uniform vec3 cameraUp;
uniform vec3 cameraPos;
uniform float cloudRadius = 48.0;

out vec2 texCoord;
out float value;
out float size;
out float fade;

void main()
{
    float squash = 1.0;
    float stretch = 1.0;
    fade = 1.0;
    if (isMote == 1) {
        float d = distance(instancePosition, cameraPos);
        fade = smoothstep(cloudRadius, 0.6 * cloudRadius, d) * smoothstep(0.6, 2.5, d);
    } else {
        float wave = sin(4.0 * time + 10.0 * instanceValue);
        squash = 1.0 + 0.1 * wave;
        stretch = 1.0 - 0.05 * wave;
    }
    vec3 world = instancePosition + cameraRight * aCorner.x * instanceSize * squash
                 + cameraUp * aCorner.y * instanceSize * stretch;
    texCoord = aTexCoord;
    value = instanceValue;
    size = instanceSize;
    gl_Position = projection * view * vec4(world, 1.0);
}
