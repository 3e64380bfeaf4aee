// Char and blood marks on world objects: spheres in world space, the nearest to the viewer, with
// their age. A burn darkens and embers what it covers, blood stains it and runs down steep faces.
#define KR_MAX_CHAR 16
#define KR_MAX_BLOOD 16
uniform int uCharCount;
uniform vec4 uCharSpot[KR_MAX_CHAR];    // centre, radius
uniform vec4 uCharState[KR_MAX_CHAR];   // age, life, ember seconds, leaves only
uniform int uBloodCount;
uniform vec4 uBloodSpot[KR_MAX_BLOOD];  // centre, radius
uniform vec4 uBloodState[KR_MAX_BLOOD]; // age, life, run, leaves only
uniform vec4 uBloodTint[KR_MAX_BLOOD];

// The burn 0..1 at p and the glow of its embers.
float krObjectChar(vec3 p, bool leaf, out float ember)
{
    float burn = 0.0;
    ember = 0.0;
    for (int i = 0; i < uCharCount && i < KR_MAX_CHAR; ++i) {
        vec4 state = uCharState[i];
        if (state.w > 0.5 && !leaf) continue;
        vec3 off = p - uCharSpot[i].xyz;
        float r = length(off) / max(uCharSpot[i].w, 0.01);
        if (r >= 1.2) continue;
        float rag = 0.85 + 0.15 * sin(1.7 * off.x + 1.3 * off.z) * sin(2.1 * off.y - 0.9 * off.x);
        float age = state.x;
        float b = (1.0 - smoothstep(0.45 * rag, rag, r)) * smoothstep(0.0, 0.4, age) *
                  (1.0 - smoothstep(0.75, 1.0, age / max(state.y, 0.01)));
        burn = max(burn, b);
        if (state.z > 0.0) {
            float heat = clamp(1.0 - age / state.z, 0.0, 1.0);
            ember = max(ember, heat * heat * (1.0 - smoothstep(0.0, 0.6, r)));
        }
    }
    return burn;
}

// Three rivulets running down a steep face from a blot; how much of p they cover.
float krBloodRivulets(vec3 off, vec3 n, vec3 centre, float radius, float run, float age)
{
    float steep = 1.0 - smoothstep(0.35, 0.7, abs(n.y));
    float reach = run * smoothstep(0.0, 6.0, age);
    float drop = -off.y;
    if (steep <= 0.0 || drop <= 0.0 || drop >= reach + radius || abs(dot(off, n)) >= radius) return 0.0;
    vec2 tangent = normalize(vec2(-n.z, n.x) + vec2(1e-4, 0.0));
    float across = dot(off.xz, tangent);
    float cover = 0.0;
    for (int k = 0; k < 3; ++k) {
        float lane = float(k - 1) * 0.45 * radius;
        float len = run * (0.55 + 0.45 * fract(sin(12.9 * float(k) + 0.37 * centre.x) * 43758.5));
        float t = clamp(drop / max(len, 0.01), 0.0, 1.0);
        float w = 0.22 * radius * (1.0 - 0.75 * t) + 0.04;
        float wobble = sin(1.7 * drop + 2.1 * float(k) + centre.z) * 0.12 * radius;
        float sideways = abs(across - lane - wobble);
        cover = max(cover, (1.0 - smoothstep(0.6 * w, w, sideways)) * (1.0 - smoothstep(0.9 * len, len, drop)));
    }
    return cover * steep;
}

// The blood cover 0..1 at p with the strongest mark's tint and wetness.
float krObjectBlood(vec3 p, vec3 n, bool leaf, out vec3 tint, out float wet)
{
    float cover = 0.0;
    tint = vec3(0.0);
    wet = 0.0;
    for (int i = 0; i < uBloodCount && i < KR_MAX_BLOOD; ++i) {
        vec4 state = uBloodState[i];
        if (state.w > 0.5 && !leaf) continue;
        float radius = max(uBloodSpot[i].w, 0.01);
        vec3 off = p - uBloodSpot[i].xyz;
        float rag = 0.8 + 0.2 * sin(2.3 * off.x + 1.9 * off.z) * sin(2.7 * off.y - 1.1 * off.x);
        float b = 1.0 - smoothstep(0.5 * rag, rag, length(off) / radius);
        b = max(b, krBloodRivulets(off, n, uBloodSpot[i].xyz, radius, state.z, state.x));
        float life = max(state.y, 0.01);
        b *= 1.0 - smoothstep(0.75, 1.0, state.x / life);
        if (b > cover) {
            cover = b;
            tint = uBloodTint[i].rgb;
            wet = 1.0 - smoothstep(0.0, 0.5, state.x / life);
        }
    }
    return cover;
}

// The skin with the marks over it: charred toward black with glowing embers, stained with blood
// that stays glossy (brighter) while wet.
vec3 krApplyObjectMarks(vec3 skin, vec3 p, vec3 n, bool leaf)
{
    float ember;
    float burn = krObjectChar(p, leaf, ember);
    vec3 colour = mix(skin, skin * 0.08, burn) + vec3(1.0, 0.35, 0.05) * ember * burn;
    vec3 tint;
    float wet;
    float blood = krObjectBlood(p, n, leaf, tint, wet);
    return mix(colour, tint * (1.0 + 0.3 * wet), blood);
}
