#version 410 core
// What rain pools mirror, blended over the ground they cover: the environment probe, a reflection
// ray (traced here with USE_RAY_QUERY, or read from the ray visibility record with
// USE_RAY_VISIBILITY) and a screen-space trace of the scene. Pixels with nothing to mirror are
// discarded, never drawn black.
#ifdef USE_RAY_QUERY
#extension GL_EXT_ray_query : require
#endif
uniform mat4 view;
uniform mat4 projection;
uniform mat4 invViewProjection;
uniform vec3 cameraPos;
uniform vec2 mapSize;
uniform float tileWidth;
uniform float puddleFill;
uniform float rainIntensity;
uniform float time;
uniform sampler2D uPuddleBase;      // red: how low the ground lies in its hollow, green: pool edge softness
uniform sampler2D heightmapTexture;
uniform sampler2D sceneColorTex;
uniform sampler2D sceneDepthTex;
uniform samplerCube envCubemap;
uniform samplerCube envCubemapPrev;
uniform float envCubemapMix;
uniform int hasEnvCubemap;

out vec4 colour;

#include "lib/puddle.glsl"
#ifdef USE_RAY_QUERY
#include "lib/ray_shadows.glsl"
#include "lib/ray_reflect.glsl"
#endif
#ifdef USE_RAY_VISIBILITY
uniform bool rayReflections = false;
#include "lib/ray_visibility.glsl"
#endif

// Marches the reflected ray in view space against the scene depth; the confidence of a hit.
float screenTrace(vec3 origin, vec3 direction, out vec3 hitColour)
{
    hitColour = vec3(0.0);
    vec3 start = (view * vec4(origin, 1.0)).xyz;
    vec3 step = mat3(view) * direction * (260.0 / 40.0);
    vec3 p = start;
    for (int i = 1; i <= 40; ++i) {
        p += step;
        vec4 clip = projection * vec4(p, 1.0);
        if (clip.w <= 0.0)
            return 0.0;
        vec3 ndc = clip.xyz / clip.w;
        vec2 uv = ndc.xy * 0.5 + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
            return 0.0;
        float sceneDepth = texture(sceneDepthTex, uv).r;
        float rayDepth = ndc.z * 0.5 + 0.5;
        if (rayDepth > sceneDepth && rayDepth - sceneDepth < 0.02 && sceneDepth < 1.0) {
            hitColour = texture(sceneColorTex, uv).rgb;
            vec2 edge = min(uv, 1.0 - uv);
            return smoothstep(0.0, 0.1, min(edge.x, edge.y)) * (1.0 - float(i) / 40.0);
        }
    }
    return 0.0;
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(sceneDepthTex, 0));
    float depth = texture(sceneDepthTex, uv).r;
    if (depth >= 1.0)
        discard;
    vec4 world = invViewProjection * vec4(vec3(uv, depth) * 2.0 - 1.0, 1.0);
    vec3 P = world.xyz / world.w;
    vec2 mapUV = P.xz / (tileWidth * mapSize);
    if (any(lessThan(mapUV, vec2(0.0))) || any(greaterThan(mapUV, vec2(1.0))))
        discard;
    float pool = krPuddlePool(mapUV);
    if (pool <= 0.001)
        discard;
    float dist = length(P - cameraPos);
    float ground = texture(heightmapTexture, mapUV).r;
    if (abs(P.y - ground) > 1.0 + 0.004 * dist)
        discard;
    float fade = 1.0 - smoothstep(350.0, 900.0, dist);
    if (fade <= 0.0)
        discard;
    vec3 N = krPuddleNormal(P.xz, rainIntensity, dist);
    vec3 V = normalize(cameraPos - P);
    vec3 R = reflect(-V, N);
    vec3 reflection = vec3(0.0);
    float have = 0.0;
    if (hasEnvCubemap == 1) {
        reflection = mix(textureLod(envCubemapPrev, R, 0.5).rgb, textureLod(envCubemap, R, 0.5).rgb, envCubemapMix);
        have = 1.0;
    }
#ifdef USE_RAY_QUERY
    if (rayReflections) {
        KRRayHit ray = krRayReflect(P + N * 0.2, R, 4000.0);
        if (ray.found) {
            reflection = ray.colour;
            have = 1.0;
        }
    }
#endif
#ifdef USE_RAY_VISIBILITY
    // This pixel's own answer: the full-screen triangle's depth is not the ground's to search by.
    if (rayReflections && krRayVisibilityApplies(view, projection)) {
        vec4 ray = texelFetch(uRayReflection, ivec2(gl_FragCoord.xy), 0);
        if (ray.a > 0.0) {
            reflection = ray.rgb;
            have = 1.0;
        }
    }
#endif
    vec3 hitColour;
    float confidence = screenTrace(P, R, hitColour);
    if (confidence > 0.001) {
        reflection = mix(reflection, hitColour, confidence);
        have = max(have, confidence);
    }
    if (have <= 0.001)
        discard;
    float fresnel = 0.02 + (0.7 - 0.02) * pow(1.0 - max(dot(N, V), 0.0), 5.0);
    colour = vec4(reflection, fresnel * pool * fade * have);
}
