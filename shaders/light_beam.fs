#version 410 core
// Lit air inside a lamp's beam, drawn additively on both faces of a cone shell: bright at the
// lamp and gone at the end, fullest where the shell faces the eye, softened where it meets the
// scene, faded near the eye, into the fog and by daylight.
in float alongBeam;
in vec3 worldPosition;
in vec3 worldNormal;

uniform vec3 viewPos;
uniform vec3 beamOrigin;
uniform vec3 beamDir;
uniform vec3 beamColor;
uniform vec2 projDepth;       // projection [2][2] and [3][2]
uniform vec2 invScreenSize;
uniform float daylight = 0.0;
uniform float airScatter = 1.0;
uniform bool hasSceneDepth = false;
uniform float view_distance = 8000.0;
uniform sampler2D sceneDepth;

out vec4 fragColor;

float linearDistance(float depth)
{
    return projDepth.y / ((2.0 * depth - 1.0) + projDepth.x);
}

void main()
{
    vec3 toFragment = worldPosition - viewPos;
    float distance = length(toFragment);
    float axial = (1.0 - alongBeam) * (1.0 - alongBeam) * smoothstep(0.0, 0.03, alongBeam);
    float rim = pow(abs(dot(normalize(worldNormal), -toFragment / max(distance, 1e-4))), 1.5);
    float alignFade = 1.0 - smoothstep(0.85, 0.98, max(dot(normalize(toFragment), beamDir), 0.0));
    float soft = 1.0;
    if (hasSceneDepth) {
        float scene = linearDistance(texture(sceneDepth, gl_FragCoord.xy * invScreenSize).r);
        float fragment = linearDistance(gl_FragCoord.z);
        soft = clamp((scene - fragment) / 24.0, 0.0, 1.0);
    }
    float near = smoothstep(0.0, 16.0, distance);
    float fog = 1.0 - smoothstep(0.5 * view_distance, view_distance, distance);
    float a = axial * rim * alignFade * soft * near * fog * airScatter * (1.0 - 0.85 * daylight) * 0.5;
    if (a < 0.002) discard;
    fragColor = vec4(beamColor * a, 1.0);
}
