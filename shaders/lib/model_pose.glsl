// The pose of a legacy model's vertex, the same formulas the CPU uses for hit tests: the animation
// texture's frame pair and cross-fade, body bend and pitch, spine pitch and twist, and the squash
// of a hit.
uniform bool useAnimation;
uniform sampler2D animationTexture;
uniform sampler2D prevAnimationTexture;
uniform sampler2D animationNormalTexture;
uniform sampler2D prevAnimationNormalTexture;
uniform bool useAnimatedNormals;
uniform float animationFrameA;
uniform float animationFrameB;
uniform float animationBlend;
uniform float animationScale;
uniform bool useCrossFade;
uniform float prevAnimationFrameA;
uniform float prevAnimationFrameB;
uniform float prevAnimationBlend;
uniform float crossFadeBlend;

uniform float bodyBend;
uniform float pitchBend;
uniform float twistTorso;
uniform float twistHead;
uniform float spineHipY;
uniform float spineShoulderY;
uniform float spineNeckY;
uniform float spineHeadY;
uniform float pitchTorso;
uniform float pitchHead;
uniform float spineHipZ;
uniform float spineNeckPivotY;
uniform float spineNeckZ;
uniform vec3 hitSquash;

vec3 framePair(sampler2D frames, uint vertex, float frameA, float frameB, float blend)
{
    vec3 a = texelFetch(frames, ivec2(int(vertex), int(frameA)), 0).xyz;
    vec3 b = texelFetch(frames, ivec2(int(vertex), int(frameB)), 0).xyz;
    return frameA == frameB ? a : mix(a, b, blend);
}

vec3 animatedPosition(vec3 position, uint owner)
{
    if (!useAnimation)
        return position;
    vec3 p = framePair(animationTexture, owner, animationFrameA, animationFrameB, animationBlend);
    if (useCrossFade)
        p = mix(p, framePair(prevAnimationTexture, owner, prevAnimationFrameA, prevAnimationFrameB, prevAnimationBlend),
                crossFadeBlend);
    return p * animationScale;
}

vec3 animatedNormal(vec3 normal, uint owner)
{
    if (!useAnimation || !useAnimatedNormals)
        return normal;
    vec3 n = framePair(animationNormalTexture, owner, animationFrameA, animationFrameB, animationBlend);
    if (useCrossFade)
        n = mix(n, framePair(prevAnimationNormalTexture, owner, prevAnimationFrameA, prevAnimationFrameB,
                             prevAnimationBlend), crossFadeBlend);
    return length(n) > 1e-6 ? normalize(n) : normal;
}

bool poseTiny(float value) { return abs(value) <= 0.001; }

float poseSmooth(float t)
{
    float c = clamp(t, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

vec3 applyBend(vec3 p)
{
    if (!poseTiny(bodyBend)) {
        float w = p.z > 0.0 ? min(p.z / 240.0, 1.0) : max(p.z / 380.0, -1.0);
        float a = w * bodyBend;
        p = vec3(p.x * cos(a) - p.z * sin(a), p.y, p.z * cos(a) + p.x * sin(a));
    }
    if (!poseTiny(pitchBend)) {
        float w = p.z > 0.0 ? min(p.z / 240.0, 1.0) : 0.0;
        float a = w * pitchBend;
        p = vec3(p.x, p.y * cos(a) - p.z * sin(a), p.y * sin(a) + p.z * cos(a));
    }
    return p;
}

vec2 rotateAbout(vec2 yz, vec2 pivot, float angle)
{
    vec2 d = yz - pivot;
    return pivot + vec2(d.x * cos(angle) - d.y * sin(angle), d.x * sin(angle) + d.y * cos(angle));
}

vec3 applySpine(vec3 p)
{
    if (spineHeadY <= spineHipY)
        return p;
    float height = p.y;
    if (!(poseTiny(pitchTorso) && poseTiny(pitchHead))) {
        float a1 = pitchTorso * poseSmooth((height - spineHipY) / max(spineShoulderY - spineHipY, 1.0));
        vec2 hip = vec2(spineHipY, spineHipZ);
        vec2 torso = rotateAbout(p.yz, hip, a1);
        vec2 neck = rotateAbout(vec2(spineNeckPivotY, spineNeckZ), hip, pitchTorso);
        float a2 = pitchHead * poseSmooth((height - spineNeckY) / max(spineHeadY - spineNeckY, 1.0));
        p.yz = rotateAbout(torso, neck, a2);
    }
    if (!(poseTiny(twistTorso) && poseTiny(twistHead))) {
        float a = twistTorso * poseSmooth((height - spineHipY) / max(spineShoulderY - spineHipY, 1.0)) +
                  twistHead * poseSmooth((height - spineNeckY) / max(spineHeadY - spineNeckY, 1.0));
        p = vec3(p.x * cos(a) + p.z * sin(a), p.y, p.z * cos(a) - p.x * sin(a));
    }
    return p;
}

vec3 posedPosition(vec3 position, uint owner)
{
    return applySpine(applyBend(animatedPosition(position, owner))) * (vec3(1.0) + hitSquash);
}
