#version 410 core
// A lamp's beam: the unit cone (apex at the origin, rim at z = 1) placed along the light.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat3 normalMatrix;

out float alongBeam; // 0 at the lamp, 1 at the beam's end
out vec3 worldPosition;
out vec3 worldNormal;

void main()
{
    alongBeam = aPosition.z;
    vec4 world = model * vec4(aPosition, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalMatrix * aNormal;
    gl_Position = projection * view * world;
}
