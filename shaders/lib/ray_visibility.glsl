#ifndef KR_RAY_VISIBILITY_INCLUDED
#define KR_RAY_VISIBILITY_INCLUDED
// The ray visibility record (USE_RAY_VISIBILITY): what the ray visibility phase traced once per
// pixel before the scene, read by programs that cannot trace from their own pass. A record
// applies only to a draw from the camera it was traced for; other cameras (the water mirror, the
// probe's faces) take their shadow maps.
uniform bool rayVisibility = false;
uniform bool rayVisibilityMatch = false;
uniform sampler2D uRayVisibility;        // red: sun shadow, green: torch shadow
uniform sampler2D uRayLampsA;            // lamps 0 to 3: 1 clear, 0 blocked
uniform sampler2D uRayLampsB;            // lamps 4 to 7
uniform sampler2D uRayPrepassDepth;
uniform sampler2D uRayPrepassPosition;
uniform sampler2D uRayPrepassNormal;
uniform sampler2D uRayReflection;        // colour and hit distance; -1 miss, -2 off the stride grid, -3 no water
uniform int rayReflectionStride = 1;
uniform mat4 rayVisibilityView;
uniform mat4 rayVisibilityProjection;
uniform mat4 rayVisibilityInverseViewProjection;

bool krNearMatrix(mat4 a, mat4 b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (abs(a[c][r] - b[c][r]) > 0.001 * (1.0 + abs(b[c][r])))
                return false;
    return true;
}

// Whether the record was traced for a draw with this view and projection.
bool krRayVisibilityApplies(mat4 view, mat4 projection)
{
    return rayVisibility && krNearMatrix(view, rayVisibilityView) && krNearMatrix(projection, rayVisibilityProjection);
}
#endif
