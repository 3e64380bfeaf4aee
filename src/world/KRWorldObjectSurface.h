// The per-model surface and motion inputs of a world-object program: whether its albedo is
// stored BGR, its normal-and-material array, the vertical extent bodies push plants over with,
// and the wind, gust and ground-tremor terms of the sway. The frame loop feeds the wind state and
// the tremor each frame; the object passes send the blocks for every model they draw.
#pragma once
#include <glm/vec2.hpp>

class KRRhiShaderProgram;
class KRWorldModel;

class KRWorldObjectSurface {
public:
    void setWindState(const glm::vec2& direction, float strength, float time);
    void setGroundTremor(float tremor);
    const glm::vec2& windDirection() const { return m_windDirection; }
    float windStrength() const { return m_windStrength; }
    float windTime() const { return m_windTime; }
    float groundTremor() const { return m_groundTremor; }

    // False only for a live skin stored true RGB (block-compressed); the legacy 16-bit upload
    // and the image overrides are BGR.
    static bool meshAlbedoIsBGR(const KRWorldModel* model);
    // hasObjectSurface, albedoIsBGR, and objectSurfaceMaps bound to the model's array or the
    // shared neutral one.
    static void bindObjectSurface(KRRhiShaderProgram& program, const KRWorldModel* model);
    // uPushModelBase and uPushModelSpan: the model's height range in model units.
    static void applyModelExtentUniforms(KRRhiShaderProgram& program, const KRWorldModel* model);
    // The wind block; the model may be null (no influence). A positive wind time replaces the
    // caller's time uniform.
    void applyWindUniforms(KRRhiShaderProgram& program, const KRWorldModel* model) const;

private:
    glm::vec2 m_windDirection{0.0f};
    float m_windStrength = 0.0f;
    float m_windTime = 0.0f;
    float m_groundTremor = 0.0f;
};
