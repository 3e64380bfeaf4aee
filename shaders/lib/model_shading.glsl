// The surface of a legacy model: its skin, plain sun and ambient light, the flash of a hit, the
// spawn fade and the wounds drawn in texture space.
uniform sampler2D basic_texture;
uniform bool enable_transparency;
uniform float customAlpha;
uniform float hitFlash;
uniform vec3 sunWorldDir;
uniform vec3 sunColor;
uniform float sunStrength;
uniform float ambientScale;
uniform float visibilityMultiplier;
uniform bool albedoIsBGR; // legacy skins are stored blue first

#define MAX_BULLET_IMPACTS 32
uniform float impactTimes[MAX_BULLET_IMPACTS];
uniform vec2 impactUVs[MAX_BULLET_IMPACTS];
uniform vec4 impactWoundParams[MAX_BULLET_IMPACTS]; // footprint, rotation, cell, kind
uniform vec3 impactBloodColors[MAX_BULLET_IMPACTS];
uniform bool useWoundAtlas;
uniform bool useDartCells;
uniform float woundAtlasCellV;
uniform sampler2D woundCollarAtlas;
uniform sampler2D woundBloodAtlas;

vec4 woundColour(vec2 uv)
{
    vec4 result = vec4(0.0);
    for (int i = 0; i < MAX_BULLET_IMPACTS; ++i) {
        if (impactTimes[i] <= -50.0 || impactUVs[i].x < 0.0)
            continue;
        vec4 params = impactWoundParams[i];
        vec2 offset = (uv - impactUVs[i]) / max(params.x, 1e-4);
        if (dot(offset, offset) > 1.0)
            continue;
        float c = cos(params.y), s = sin(params.y);
        vec2 local = vec2(c * offset.x - s * offset.y, s * offset.x + c * offset.y) * 0.5 + 0.5;
        vec4 wound;
        if (useWoundAtlas) {
            int cell = int(params.z);
            vec2 cellOrigin = vec2(float(cell % 4) * 0.25, float(cell / 4) * woundAtlasCellV);
            vec2 atlasUV = cellOrigin + local * vec2(0.25, woundAtlasCellV);
            wound = texture(woundCollarAtlas, atlasUV);
        } else {
            wound = vec4(impactBloodColors[i], 1.0 - length(offset));
        }
        result = mix(result, wound, wound.a);
    }
    return result;
}

// The skin with its wounds, in RGB order; alpha untouched.
vec4 modelSkin(vec2 uv)
{
    vec4 skin = texture(basic_texture, uv);
    if (albedoIsBGR)
        skin.rgb = skin.bgr;
    vec4 wound = woundColour(uv);
    skin.rgb = mix(skin.rgb, wound.rgb, wound.a);
    return skin;
}

// Ambient and sun light on the skin; sunVisible (0..1) is how much of the sun reaches the point.
vec4 lightModel(vec3 skin, vec3 worldNormal, float sunVisible)
{
    vec3 normal = length(worldNormal) > 1e-6 ? normalize(worldNormal) : vec3(0.0, 1.0, 0.0);
    vec3 toSun = length(sunWorldDir) > 1e-6 ? normalize(sunWorldDir) : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(normal, toSun), 0.0) * sunVisible;
    vec3 light = vec3(ambientScale) + sunColor * sunStrength * diffuse;
    vec3 colour = mix(skin * light, vec3(1.0), clamp(hitFlash, 0.0, 1.0));
    return vec4(colour, customAlpha);
}

vec4 shadeModel(vec2 uv, vec3 worldNormal)
{
    vec4 skin = modelSkin(uv);
    if (enable_transparency && skin.a < 0.5)
        discard;
    return lightModel(skin.rgb, worldNormal, 1.0);
}
