#version 410 core
// FXAA 3.11 quality: edges found from the luma contrast of the 3 x 3 neighbourhood, searched
// along their length in up to 12 steps, blended across with a sub-pixel share.
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D screenTexture;
uniform vec2 inverseScreenSize;

const float kEdgeThresholdMin = 0.0312;
const float kEdgeThreshold = 0.125;
const float kSubpixelQuality = 0.75;
const int kSearchSteps = 12;
const float kStepMultipliers[12] = float[](1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);

float lumaAt(vec2 uv)
{
    vec3 rgb = textureLod(screenTexture, uv, 0.0).rgb;
    return sqrt(max(dot(rgb, vec3(0.299, 0.587, 0.114)), 0.0));
}

float lumaOffset(vec2 uv, vec2 offset)
{
    return lumaAt(uv + offset * inverseScreenSize);
}

void main()
{
    vec2 uv = TexCoords;
    vec3 centreColour = textureLod(screenTexture, uv, 0.0).rgb;
    float lumaCentre = lumaAt(uv);
    float lumaDown = lumaOffset(uv, vec2(0.0, -1.0));
    float lumaUp = lumaOffset(uv, vec2(0.0, 1.0));
    float lumaLeft = lumaOffset(uv, vec2(-1.0, 0.0));
    float lumaRight = lumaOffset(uv, vec2(1.0, 0.0));
    float lumaMin = min(lumaCentre, min(min(lumaDown, lumaUp), min(lumaLeft, lumaRight)));
    float lumaMax = max(lumaCentre, max(max(lumaDown, lumaUp), max(lumaLeft, lumaRight)));
    float lumaRange = lumaMax - lumaMin;
    if (lumaRange < max(kEdgeThresholdMin, lumaMax * kEdgeThreshold)) {
        FragColor = vec4(centreColour, 1.0);
        return;
    }

    float lumaDownLeft = lumaOffset(uv, vec2(-1.0, -1.0));
    float lumaUpRight = lumaOffset(uv, vec2(1.0, 1.0));
    float lumaUpLeft = lumaOffset(uv, vec2(-1.0, 1.0));
    float lumaDownRight = lumaOffset(uv, vec2(1.0, -1.0));
    float lumaDownUp = lumaDown + lumaUp;
    float lumaLeftRight = lumaLeft + lumaRight;
    float lumaLeftCorners = lumaDownLeft + lumaUpLeft;
    float lumaDownCorners = lumaDownLeft + lumaDownRight;
    float lumaRightCorners = lumaDownRight + lumaUpRight;
    float lumaUpCorners = lumaUpRight + lumaUpLeft;
    float edgeHorizontal = abs(-2.0 * lumaLeft + lumaLeftCorners) + abs(-2.0 * lumaCentre + lumaDownUp) * 2.0
                           + abs(-2.0 * lumaRight + lumaRightCorners);
    float edgeVertical = abs(-2.0 * lumaUp + lumaUpCorners) + abs(-2.0 * lumaCentre + lumaLeftRight) * 2.0
                         + abs(-2.0 * lumaDown + lumaDownCorners);
    bool isHorizontal = edgeHorizontal >= edgeVertical;

    float luma1 = isHorizontal ? lumaDown : lumaLeft;
    float luma2 = isHorizontal ? lumaUp : lumaRight;
    float gradient1 = luma1 - lumaCentre;
    float gradient2 = luma2 - lumaCentre;
    bool steepest1 = abs(gradient1) >= abs(gradient2);
    float gradientScaled = 0.25 * max(abs(gradient1), abs(gradient2));
    float stepLength = isHorizontal ? inverseScreenSize.y : inverseScreenSize.x;
    float lumaLocalAverage;
    if (steepest1) {
        stepLength = -stepLength;
        lumaLocalAverage = 0.5 * (luma1 + lumaCentre);
    } else {
        lumaLocalAverage = 0.5 * (luma2 + lumaCentre);
    }
    vec2 currentUV = uv;
    if (isHorizontal) {
        currentUV.y += stepLength * 0.5;
    } else {
        currentUV.x += stepLength * 0.5;
    }

    vec2 offset = isHorizontal ? vec2(inverseScreenSize.x, 0.0) : vec2(0.0, inverseScreenSize.y);
    vec2 uv1 = currentUV - offset * kStepMultipliers[0];
    vec2 uv2 = currentUV + offset * kStepMultipliers[0];
    float lumaEnd1 = lumaAt(uv1) - lumaLocalAverage;
    float lumaEnd2 = lumaAt(uv2) - lumaLocalAverage;
    bool reached1 = abs(lumaEnd1) >= gradientScaled;
    bool reached2 = abs(lumaEnd2) >= gradientScaled;
    for (int i = 1; i < kSearchSteps && !(reached1 && reached2); ++i) {
        if (!reached1) {
            uv1 -= offset * kStepMultipliers[i];
            lumaEnd1 = lumaAt(uv1) - lumaLocalAverage;
            reached1 = abs(lumaEnd1) >= gradientScaled;
        }
        if (!reached2) {
            uv2 += offset * kStepMultipliers[i];
            lumaEnd2 = lumaAt(uv2) - lumaLocalAverage;
            reached2 = abs(lumaEnd2) >= gradientScaled;
        }
    }

    float distance1 = isHorizontal ? (uv.x - uv1.x) : (uv.y - uv1.y);
    float distance2 = isHorizontal ? (uv2.x - uv.x) : (uv2.y - uv.y);
    bool direction1 = distance1 < distance2;
    float distanceFinal = min(distance1, distance2);
    float edgeThickness = distance1 + distance2;
    float pixelOffset = -distanceFinal / edgeThickness + 0.5;
    bool centreSmaller = lumaCentre < lumaLocalAverage;
    bool correctVariation = ((direction1 ? lumaEnd1 : lumaEnd2) < 0.0) != centreSmaller;
    float finalOffset = correctVariation ? pixelOffset : 0.0;

    float lumaAverage = (1.0 / 12.0) * (2.0 * (lumaDownUp + lumaLeftRight) + lumaLeftCorners + lumaRightCorners);
    float subPixelOffset1 = clamp(abs(lumaAverage - lumaCentre) / lumaRange, 0.0, 1.0);
    float subPixelOffset2 = (-2.0 * subPixelOffset1 + 3.0) * subPixelOffset1 * subPixelOffset1;
    float subPixelOffsetFinal = subPixelOffset2 * subPixelOffset2 * kSubpixelQuality;
    finalOffset = max(finalOffset, subPixelOffsetFinal);

    vec2 finalUV = uv;
    if (isHorizontal) {
        finalUV.y += finalOffset * stepLength;
    } else {
        finalUV.x += finalOffset * stepLength;
    }
    FragColor = vec4(textureLod(screenTexture, finalUV, 0.0).rgb, 1.0);
}
