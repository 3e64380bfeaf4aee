// Plants parted and laid over by the bodies near the viewer and their wake: per body its ground
// position and radii, its height span with the age of the sample, and its heading, how much it is
// under way and its weight. A plant left behind stands back up over about three seconds.
// Needs lib/horizontal_rotation.glsl included before it.
#ifndef KR_FOLIAGE_PUSH_INCLUDED
#define KR_FOLIAGE_PUSH_INCLUDED
#define KR_MAX_PUSHERS 24
uniform int uPushCount = 0;
uniform float uPushMaxBend = 1.22;
uniform vec4 uPushPos[KR_MAX_PUSHERS];  // x, z, body radius, leg radius
uniform vec4 uPushSpan[KR_MAX_PUSHERS]; // ground y, belly y, top y, age
uniform vec4 uPushDir[KR_MAX_PUSHERS];  // heading x, z, moving, weight

float krFoliageEnvelope(float age)
{
    return exp(-1.3 * age) * cos(1.1 * age) * (1.0 - smoothstep(2.2, 3.0, age));
}

vec2 krFoliageHashDir(vec2 p)
{
    float angle = fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453) * 6.28318;
    return vec2(cos(angle), sin(angle));
}

// How deep the bodies sit over a plant's foot (0..1) and the heading to lay it along.
float krFoliageBend(vec3 base, float plantHeight, out vec2 dir)
{
    dir = krFoliageHashDir(base.xz);
    if (uPushCount <= 0) return 0.0;
    vec2 sum = vec2(0.0);
    float cap = 0.0;
    for (int i = 0; i < uPushCount && i < KR_MAX_PUSHERS; ++i) {
        vec4 pos = uPushPos[i], span = uPushSpan[i], heading = uPushDir[i];
        if (base.y < span.x - 32.0 || base.y > span.z + 8.0) continue;
        bool legs = span.y > span.x + 0.5 && plantHeight < span.y - span.x;
        float reach = legs ? pos.w : pos.z;
        vec2 offset = base.xz - pos.xy;
        float dist = length(offset);
        if (dist >= reach) continue;
        float bodyHeight = max(max(span.z - span.x, 1.5 * pos.z), 1.0);
        float size = 1.0 - smoothstep(1.6, 2.6, plantHeight / bodyHeight);
        if (size <= 0.0) continue;
        float depth = smoothstep(0.0, 1.0, 1.0 - dist / reach) * krFoliageEnvelope(span.w) * size;
        vec2 away = normalize(offset + krFoliageHashDir(base.xz) * reach * 0.3);
        vec2 along = dot(heading.xy, heading.xy) > 0.5 ? heading.xy : away;
        sum += normalize(mix(away, along, heading.z)) * depth;
        cap = max(cap, abs(depth));
    }
    if (length(sum) < 0.00001) return 0.0;
    dir = normalize(sum);
    return min(length(sum), cap);
}

vec3 krFoliageLay(vec3 p, vec3 base, float up, vec2 dir, float bend)
{
    float theta = bend * uPushMaxBend * clamp(up, 0.0, 1.0);
    return theta < 0.0001 ? p : krTurnToward(p, base, dir, theta);
}

// The horizontal offset that moves a vertex inside a body out to the body's edge.
vec3 krFoliagePush(vec3 p, float pin)
{
    if (uPushCount <= 0 || pin <= 0.0) return vec3(0.0);
    vec2 sum = vec2(0.0);
    float largest = 0.0;
    for (int i = 0; i < uPushCount && i < KR_MAX_PUSHERS; ++i) {
        vec4 pos = uPushPos[i], span = uPushSpan[i];
        vec2 offset = p.xz - pos.xy;
        float dist = length(offset);
        if (dist >= pos.z) continue;
        float legs = step(span.x - 0.5 * pos.z, p.y) * (1.0 - smoothstep(span.y, span.y + 0.5 * pos.z, p.y));
        float body = smoothstep(span.y - 0.5 * pos.z, span.y, p.y) * (1.0 - smoothstep(span.z, span.z + 0.75 * pos.z, p.y));
        float reach = max(pos.w * legs, pos.z * body);
        if (dist >= reach) continue;
        float amount = (reach - dist) * krFoliageEnvelope(span.w) * pin;
        vec2 away = dist < 0.001 ? krFoliageHashDir(p.xz) : offset / dist;
        sum += away * amount;
        largest = max(largest, amount);
    }
    float total = length(sum);
    if (total > largest && total > 0.0) sum *= largest / total;
    return vec3(sum.x, 0.0, sum.y);
}
#endif
