#version 410 core
// One crystal of the air: where it drifts, how it tumbles, when its facet flashes the sun into the
// eye, and whether the viewer sees it inside a sun shaft; all from its seed and the clock.
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aSeed; // home x, y, z in the box, own random value

uniform mat4 view;
uniform mat4 projection;
uniform vec3 cameraPos;
uniform float time;
uniform vec3 extent;
uniform vec3 toSun;
uniform float minAngularSize;
uniform float glintScale;
uniform vec3 sunColor;
uniform float shadowStrength;
uniform bool enableShadows = false;
uniform sampler2D shadowMap;
uniform mat4 lightSpaceMatrix;
uniform bool enableCreatureShadows = false;
uniform sampler2D creatureShadowMap;
uniform mat4 creatureLightSpaceMatrix;
uniform bool hasGodRays = false;
uniform sampler2D godRays;

out vec2 corner;
out vec3 glint;
out float flash;

vec3 hash31(float p)
{
    vec3 q = fract(vec3(p) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xxy + q.yzz) * q.zyx);
}

vec3 rotateAbout(vec3 v, vec3 axis, float angle)
{
    float c = cos(angle);
    float s = sin(angle);
    return v * c + cross(axis, v) * s + axis * dot(axis, v) * (1.0 - c);
}

float shadowIn(sampler2D map, mat4 lightSpace, vec3 world, float bias, bool filtered)
{
    vec4 clip = lightSpace * vec4(world, 1.0);
    vec3 p = clip.xyz / clip.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) return 0.0;
    if (!filtered) return p.z - bias > texture(map, p.xy).r ? 1.0 : 0.0;
    vec2 texel = 1.5 / vec2(textureSize(map, 0));
    float shade = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 offset = vec2((i & 1) == 0 ? -texel.x : texel.x, (i & 2) == 0 ? -texel.y : texel.y);
        shade += p.z - bias > texture(map, p.xy + offset).r ? 1.0 : 0.0;
    }
    return shade * 0.25;
}

void main()
{
    float r = aSeed.w;
    vec3 rnd = hash31(7919.0 * r + 1.0);
    vec3 rnd2 = hash31(104729.0 * r + 2.0);

    vec3 heading = normalize(hash31(2609.0 * r + 3.0) - 0.5);
    vec3 sway = vec3(sin(0.31 * time + 6.2831 * r), sin(0.23 * time + 9.1 * r), cos(0.27 * time + 3.3 * r));
    vec3 drift = heading * (0.06 + 0.10 * rnd.y) * time + sway * 0.25 * (0.5 + rnd.x);
    vec3 home = aSeed.xyz * extent + drift;
    vec3 rel = mod(home - cameraPos + extent * 0.5, extent) - extent * 0.5;
    vec3 world = cameraPos + rel;
    float dist = max(length(rel), 0.0001);

    vec3 edge = vec3(1.0) - smoothstep(vec3(0.72), vec3(1.0), abs(rel) / (extent * 0.5));
    float fade = edge.x * edge.y * edge.z * smoothstep(0.5, 2.0, dist);

    vec3 axis = normalize(rnd2 - 0.5);
    vec3 firstFacet = normalize(hash31(31.0 * r + 5.0) - 0.5);
    float spin = (0.25 + 0.6 * rnd.z) * (rnd2.x >= 0.5 ? -1.0 : 1.0);
    vec3 facet = rotateAbout(firstFacet, axis, time * spin + 6.2831 * r);

    vec3 toEye = -rel / dist;
    vec3 halfway = normalize(toSun + toEye);
    float align = abs(dot(facet, halfway));
    flash = pow(align, 110.0);

    float hue = fract(6.0 * acos(min(align, 1.0)) + rnd.y);
    vec3 spectrum = 0.5 + 0.5 * cos(6.28318 * (hue + vec3(0.0, 0.33, 0.67)));
    vec3 flashColour = mix(vec3(1.0), spectrum, 0.55);

    float forward = pow(max(dot(-toEye, toSun), 0.0), 4.0);
    float haze = (0.3 + 0.7 * forward) * 0.45;

    float shadow = 0.0;
    if (enableShadows) shadow = shadowIn(shadowMap, lightSpaceMatrix, world, 0.0015, true);
    if (enableCreatureShadows)
        shadow = max(shadow, shadowIn(creatureShadowMap, creatureLightSpaceMatrix, world, 0.004, false));
    float sunVisibility = 1.0 - shadow * max(shadowStrength, 0.9);

    vec4 clip = projection * view * vec4(world, 1.0);
    float inRays = 0.0;
    if (hasGodRays && clip.w > 0.0) {
        vec2 screen = clip.xy / clip.w * 0.5 + 0.5;
        if (all(greaterThanEqual(screen, vec2(0.0))) && all(lessThanEqual(screen, vec2(1.0)))) {
            float luminance = dot(texture(godRays, screen).rgb, vec3(0.299, 0.587, 0.114));
            inRays = smoothstep(0.008, 0.08, luminance);
        }
    }

    glint = sunColor * (sunVisibility * fade * glintScale * inRays) * (flashColour * flash * 1.3 + haze);
    float size = max(mix(0.015, 0.09, rnd.x * rnd.x), dist * minAngularSize) * (1.0 + 0.35 * flash);
    if (max(glint.r, max(glint.g, glint.b)) < 0.002) size = 0.0;

    float turn = 6.2831 * rnd2.y;
    vec2 turned = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * aCorner;
    vec3 right = vec3(view[0][0], view[1][0], view[2][0]);
    vec3 up = vec3(view[0][1], view[1][1], view[2][1]);
    corner = aCorner;
    gl_Position = projection * view * vec4(world + (right * turned.x + up * turned.y) * size, 1.0);
}
