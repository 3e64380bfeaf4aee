#version 410 core
// glTF creatures animated by morph textures (deltas from the rest pose, one row per frame and one
// column per vertex), bent through the body, rippled by impacts and scaled to the character.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 normal;
layout(location = 3) in float faceAlpha;
layout(location = 4) in mat4 instancedMatrix;
layout(location = 8) in vec4 tangent;
layout(location = 9) in uint originalVertexIndex;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 cameraPos;
uniform float terrainWidth = 512.0;
uniform float terrainHeight = 512.0;
uniform float tileWidth = 16.0;
uniform float time;
uniform mat4 lightSpaceMatrix;
uniform bool enableShadows = false;

uniform float bodyBend = 0.0;
uniform float pitchBend = 0.0;
uniform float characterScale = 1.0;
uniform bool useAnimation = false;
uniform sampler2D animationTexture;
uniform float animationFrameA = 0.0;
uniform float animationFrameB = 0.0;
uniform float animationBlend = 0.0;
uniform int animationNumVertices = 1;
uniform bool useCrossFade = false;
uniform sampler2D prevAnimationTexture;
uniform float prevAnimationFrameA = 0.0;
uniform float prevAnimationFrameB = 0.0;
uniform float prevAnimationBlend = 0.0;
uniform float crossFadeBlend = 0.0;
uniform bool useAnimatedNormals = false;
uniform sampler2D animationNormalTexture;
uniform sampler2D prevAnimationNormalTexture;
uniform vec3 impactPositions[32];
uniform vec3 impactDirections[32];
uniform float impactTimes[32];

out vec2 v_texCoord;
out vec3 v_worldPos;
out vec3 v_normal;
out vec3 v_tangent;
out vec3 v_bitangent;
out vec3 v_viewDir;
out vec2 v_fogMapCoord;
out vec4 v_fragPosLightSpace;
out float v_birthTime;
out vec3 modelPos;
flat out uint vOrigVertIdx;

vec3 morphDelta(sampler2D frames, float frame)
{
    vec2 size = vec2(textureSize(frames, 0));
    vec2 uv = vec2((float(originalVertexIndex) + 0.5) / size.x, (floor(frame) + 0.5) / size.y);
    return texture(frames, uv).rgb;
}

vec3 morphMix(sampler2D frames, float frameA, float frameB, float blend)
{
    return mix(morphDelta(frames, frameA), morphDelta(frames, frameB), blend);
}

// Turns x and z (bend) or y and z (pitch) by the angle.
vec3 bendXZ(vec3 v, float angle)
{
    float c = cos(angle), s = sin(angle);
    return vec3(v.x * c - v.z * s, v.y, v.z * c + v.x * s);
}

vec3 bendYZ(vec3 v, float angle)
{
    float c = cos(angle), s = sin(angle);
    return vec3(v.x, v.y * c - v.z * s, v.y * s + v.z * c);
}

void main()
{
    vec3 pos = position;
    vec3 nrm = normal;
    if (useAnimation) {
        pos = position + morphMix(animationTexture, animationFrameA, animationFrameB, animationBlend);
        if (useAnimatedNormals)
            nrm = normalize(normal + morphMix(animationNormalTexture, animationFrameA, animationFrameB, animationBlend));
        if (useCrossFade && crossFadeBlend > 0.0) {
            vec3 prevPos = position + morphMix(prevAnimationTexture, prevAnimationFrameA, prevAnimationFrameB,
                                               prevAnimationBlend);
            vec3 prevNrm = useAnimatedNormals
                ? normalize(normal + morphMix(prevAnimationNormalTexture, prevAnimationFrameA, prevAnimationFrameB,
                                              prevAnimationBlend))
                : normal;
            pos = mix(pos, prevPos, crossFadeBlend);
            nrm = normalize(mix(nrm, prevNrm, crossFadeBlend));
        }
        if (abs(bodyBend) > 0.001) {
            float along = pos.z > 0.0 ? clamp(pos.z / 240.0, 0.0, 1.0) : clamp(pos.z / 380.0, -1.0, 0.0);
            pos = bendXZ(pos, along * bodyBend);
            nrm = bendXZ(nrm, along * bodyBend);
        }
        if (abs(pitchBend) > 0.001) {
            float angle = pos.z > 0.0 ? clamp(pos.z / 240.0, 0.0, 1.0) * pitchBend : 0.0;
            pos = bendYZ(pos, angle);
            nrm = bendYZ(nrm, angle);
        }
    }
    for (int i = 0; i < 32; ++i) {
        float age = time - impactTimes[i];
        if (age < 0.0 || age > 1.5)
            continue;
        vec3 away = pos - impactPositions[i];
        float d = length(away);
        float wave = exp(-pow(d - 80.0 * age, 2.0) / (2.0 * 25.0)) * exp(-4.0 * age);
        if (d > 0.001)
            wave *= 0.3 + 0.7 * max(dot(away / d, impactDirections[i]), 0.0);
        pos += nrm * wave * (1.0 - smoothstep(60.0, 80.0, d)) * 1.2;
    }
    modelPos = pos;
    vOrigVertIdx = originalVertexIndex;
    pos *= characterScale;
    v_birthTime = 0.0;
    mat4 placement = model * instancedMatrix;
    vec4 world = placement * vec4(pos, 1.0);
    v_worldPos = world.xyz;
    v_texCoord = texCoord;
    mat3 normalMatrix = mat3(transpose(inverse(placement)));
    v_normal = normalize(normalMatrix * nrm);
    v_tangent = normalize(normalMatrix * tangent.xyz);
    v_bitangent = cross(v_normal, v_tangent) * tangent.w;
    v_viewDir = normalize(cameraPos - world.xyz);
    v_fogMapCoord = vec2(world.x / (terrainWidth * tileWidth), world.z / (terrainHeight * tileWidth));
    v_fragPosLightSpace = enableShadows ? lightSpaceMatrix * world : vec4(0.0);
    gl_Position = projection * view * world;
}
