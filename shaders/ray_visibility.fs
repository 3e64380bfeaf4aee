#version 460
// Traces every pixel of the ray visibility prepass once, where the scene's own passes cannot
// trace (built only with USE_RAY_QUERY): the sun's (by night the moon's) shadow and the viewer's
// torch's shadow, the transmission toward each of the frame's eight lamps, and a reflection ray
// where rain pools lie. The answers are read by the scene programs' USE_RAY_VISIBILITY variants.
#extension GL_EXT_ray_query : require
#include "lib/ray_shadows.glsl"
#include "lib/ray_reflect.glsl"
#include "lib/dynamic_lights.glsl"
#include "lib/viewer_torch.glsl"

in vec2 TexCoords;

uniform sampler2D prepassPosition;   // world xyz, w 1 where the prepass drew
uniform sampler2D prepassNormal;     // the face normal the rays leave by
uniform vec3 cameraPos;
uniform int puddleRays = 0;
uniform sampler2D uPuddleBase;
uniform sampler2D heightmapTexture;
uniform vec2 mapSize;                // in tiles
uniform float tileWidth = 16.0;
uniform float puddleFill = 0.0;
uniform float rainIntensity = 0.0;
uniform float time = 0.0;

#include "lib/puddle.glsl"

layout(location = 0) out vec4 outVisibility;  // red sun, green torch: 0 lit to 1 shadowed
layout(location = 1) out vec4 outLampsA;      // lamps 0 to 3: 1 clear to 0 blocked
layout(location = 2) out vec4 outLampsB;      // lamps 4 to 7
layout(location = 3) out vec4 outReflection;  // colour and hit distance, alpha -1 for none

const float KR_TORCH_DISC = 1.5;
const float KR_FACE_TOLERANCE = -0.05;
const float KR_VOGEL_TURN = 2.39996323;

vec3 g_world;
vec3 g_normal; // turned toward the camera

// The face a ray toward d leaves by: the other side only once d is clearly behind it, so a light
// edge-on to the face does not flip from pixel to pixel.
vec3 faceFor(vec3 d)
{
    return dot(g_normal, d) < KR_FACE_TOLERANCE ? -g_normal : g_normal;
}

// The six disc points as shares of the disc's radius: two at opposite edges, then four of a Vogel
// spiral; the same for every pixel.
vec2 discPoint(int i)
{
    if (i < 2)
        return vec2(i == 0 ? 0.7 : -0.7, 0.0);
    float angle = float(i - 2) * KR_VOGEL_TURN;
    return sqrt((float(i - 2) + 0.5) / 4.0) * vec2(cos(angle), sin(angle));
}

// One ray toward a point of the sun's disc (of its angular radius around d) or of the torch's
// lamp disc (its rays end 1 short of the disc).
float rayToDisc(vec3 origin, vec3 d, vec3 across, vec3 up, vec2 share, bool torch)
{
    vec3 offset = across * share.x + up * share.y;
    if (!torch)
        return krRayTransmission(origin, normalize(d + offset * rayShadowSunRadius), KR_RAY_SUN_REACH, false);
    vec3 point = flashlightPosition + offset * KR_TORCH_DISC;
    return krRayTransmission(origin, normalize(point - origin), length(point - origin) - 1.0, false);
}

// The light reaching a point from a disc along d: two rays where they agree (fully lit or fully
// shaded), six in a penumbra.
float discTransmission(vec3 origin, vec3 d, bool torch)
{
    vec3 across;
    vec3 up;
    krRayDiscBasis(d, across, up);
    float a = rayToDisc(origin, d, across, up, discPoint(0), torch);
    float b = rayToDisc(origin, d, across, up, discPoint(1), torch);
    if (abs(a - b) < 0.1)
        return 0.5 * (a + b);
    float sum = a + b;
    for (int i = 2; i < 6; ++i)
        sum += rayToDisc(origin, d, across, up, discPoint(i), torch);
    return sum / 6.0;
}

float sunShadow()
{
    vec3 d = normalize(-rayLightDirection);
    vec3 face = faceFor(d);
    if (dot(face, d) < 0.0)
        return 1.0;
    vec3 origin = g_world + face * 0.25 + d * 0.25;
    if (!raySoftShadows)
        return 1.0 - krRayTransmission(origin, d, KR_RAY_SUN_REACH, false);
    return 1.0 - discTransmission(origin, d, false);
}

float torchShadow()
{
    if (!enableFlashlight)
        return 0.0;
    float distanceToLamp;
    if (krTorchBeam(g_world, distanceToLamp) <= 0.0 || distanceToLamp > flashlightRange)
        return 0.0;
    vec3 toLamp = flashlightPosition - g_world;
    float apart = length(toLamp);
    if (apart < KR_TORCH_DISC)
        return 0.0;
    vec3 start = g_world + toLamp / apart * (1.0 + 0.02 * apart);
    if (length(flashlightPosition - start) <= 1.0)
        return 0.0;
    return 1.0 - discTransmission(start, normalize(flashlightPosition - start), true);
}

float lampTransmission(int slot)
{
    vec4 params = dynLightParams[slot];
    vec3 fromLamp = g_world - dynLightPos[slot];
    float apart = length(fromLamp);
    if (apart > params.x || apart <= 0.0001)
        return 1.0;
    vec3 L = fromLamp / apart;
    vec3 face = faceFor(-L);
    if (dot(face, -L) < 0.0)
        return 0.0;
    return krRayTransmission(g_world + face * 0.25 - L * 0.25, -L, max(apart - 0.75, 0.0), true);
}

vec4 puddleReflection()
{
    if (puddleRays != 1 || !rayReflections)
        return vec4(0.0, 0.0, 0.0, -1.0);
    vec2 mapUV = g_world.xz / (tileWidth * mapSize);
    if (any(lessThan(mapUV, vec2(0.0))) || any(greaterThan(mapUV, vec2(1.0))))
        return vec4(0.0, 0.0, 0.0, -1.0);
    float ground = texture(heightmapTexture, mapUV).r;
    float distanceToCamera = length(g_world - cameraPos);
    if (krPuddlePool(mapUV) <= 0.001 || abs(g_world.y - ground) > 24.0 || distanceToCamera >= 900.0)
        return vec4(0.0, 0.0, 0.0, -1.0);
    vec3 p = vec3(g_world.x, ground, g_world.z);
    vec3 N = krPuddleNormal(p.xz, rainIntensity, distanceToCamera);
    vec3 R = reflect(normalize(p - cameraPos), N);
    KRRayHit hit = krRayReflect(p + N * 0.2, R, 4000.0);
    return hit.found ? vec4(hit.colour, hit.distance) : vec4(0.0, 0.0, 0.0, -1.0);
}

void main()
{
    outVisibility = vec4(0.0);
    outLampsA = vec4(1.0);
    outLampsB = vec4(1.0);
    outReflection = vec4(0.0, 0.0, 0.0, -1.0);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 surface = texelFetch(prepassPosition, pixel, 0);
    if (surface.w == 0.0)
        return;
    g_world = surface.xyz;
    g_normal = texelFetch(prepassNormal, pixel, 0).xyz;
    if (dot(g_normal, cameraPos - g_world) < 0.0)
        g_normal = -g_normal;
    outVisibility = vec4(sunShadow(), torchShadow(), 0.0, 0.0);
    vec4 lamps[2] = vec4[2](vec4(1.0), vec4(1.0));
    for (int slot = 0; slot < 8; ++slot) {
        if (slot >= numDynamicLights)
            break;
        lamps[slot / 4][slot % 4] = lampTransmission(slot);
    }
    outLampsA = lamps[0];
    outLampsB = lamps[1];
    outReflection = puddleReflection();
}
