// The per-model surface and motion inputs of a world-object program: whether its albedo is
// stored BGR, its normal-and-material array, the vertical extent bodies push plants over with,
// and the wind, gust and ground-tremor terms of the sway. The frame loop feeds the wind state and
// the tremor each frame; the object passes send the blocks for every model they draw.
#pragma once
#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRFoliagePushField;
class KRObjectCharField;
class KRRhiShaderProgram;
class KRTrunkFlexField;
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
    // The bodies pushing plants over (null for none) and the trunks they lean; both not owned.
    void setMotionFields(KRFoliagePushField* push, KRTrunkFlexField* trunks)
    {
        m_pushField = push;
        m_trunks = trunks;
    }
    // The wind block with the foliage push, the trunk leans and the marks on objects; the model
    // may be null (no influence). A positive wind time replaces the caller's time uniform.
    void applyWindUniforms(KRRhiShaderProgram& program, const KRWorldModel* model);

    // The char and blood marks nearest the main viewer, selected once per clock value however
    // many programs draw, and sent to every program: counts, and the arrays when there are marks.
    static constexpr int maxMarks = 16;
    void setCharField(const KRObjectCharField* field) { m_charField = field; }
    void setViewer(const glm::vec3& position) { m_viewer = position; }
    void applyObjectChar(KRRhiShaderProgram& program);

private:
    struct MarkSelection {
        double time = -1.0;
        int charCount = 0, bloodCount = 0;
        std::array<glm::vec4, maxMarks> charSpots{}, charStates{}, bloodSpots{}, bloodStates{}, bloodTints{};
    };

    const KRObjectCharField* m_charField = nullptr;
    KRFoliagePushField* m_pushField = nullptr;
    KRTrunkFlexField* m_trunks = nullptr;
    glm::vec3 m_viewer{0.0f};
    MarkSelection m_marks;
    glm::vec2 m_windDirection{0.0f};
    float m_windStrength = 0.0f;
    float m_windTime = 0.0f;
    float m_groundTremor = 0.0f;
};
