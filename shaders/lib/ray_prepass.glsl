#ifndef KR_RAY_PREPASS_INCLUDED
#define KR_RAY_PREPASS_INCLUDED
// The ray visibility prepass (RAY_PREPASS variants of the depth programs): each pixel's own
// surface, its world position (w 1 where drawn) and its face normal, from which the ray visibility
// phase traces. The vertex stage includes it with KR_RAY_PREPASS_VERTEX defined.
#ifdef KR_RAY_PREPASS_VERTEX
uniform vec3 rayPrepassOrigin;   // the camera: positions relative to it keep their precision
out vec3 vPrepassWorld;
out vec3 vPrepassOffset;

void krRayPrepassVertex(vec3 world)
{
    vPrepassWorld = world;
    vPrepassOffset = world - rayPrepassOrigin;
}
#else
in vec3 vPrepassWorld;
in vec3 vPrepassOffset;
layout(location = 0) out vec4 prepassPosition;
layout(location = 1) out vec4 prepassNormal;

// The face normal from the screen-space slopes of the surface; taken before any discard, while
// every fragment of the quad still runs.
vec3 krRayPrepassNormal()
{
    vec3 n = cross(dFdx(vPrepassOffset), dFdy(vPrepassOffset));
    return dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
}

void krRayPrepassWrite(vec3 normal)
{
    prepassPosition = vec4(vPrepassWorld, 1.0);
    prepassNormal = vec4(normal, 0.0);
}
#endif
#endif
