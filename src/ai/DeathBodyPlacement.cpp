#include "ai/DeathBodyPlacement.h"

#include "ai/KRClassicAIController.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "physics/DeathBodyState.h"

#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kHalfTurn = 3.1415927f;
constexpr float kQuarterTurn = 1.5707964f;

glm::vec3 turnAboutVertical(const glm::vec3& v, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.z * s, 0.0f, v.x * s + v.z * c};
}

} // namespace

DeathBodyPlacement computeDeathBodyPlacement(const KillerFrame& frame, const DeathBodyRule& rule, float yaw)
{
    const float s = std::sin(yaw), c = std::cos(yaw);
    const glm::vec3 forward(-c, 0.0f, s);
    const glm::vec3 sideAxis(s, 0.0f, c);
    const bool welded = rule.useHead && rule.weld;
    DeathBodyPlacement placement;
    bool turned = rule.turnAround;
    if (welded) {
        placement.base = {frame.head.x - frame.position.x - s * rule.reach, 0.0f,
                          frame.head.z - frame.position.z - c * rule.reach};
        turned = true;
    } else if (rule.useHead && rule.headPull > 0.0f) {
        placement.base = (frame.head - frame.position) * rule.headPull;
    }
    placement.offset = placement.base + rule.ahead * forward + glm::vec3(0.0f, rule.up, 0.0f) + rule.side * sideAxis;
    placement.facing = turned ? -sideAxis : sideAxis;
    placement.angle = turned ? kHalfTurn : 0.0f;
    if (!welded && rule.yawOffsetDegrees != 0.0f) {
        const float d = rule.yawOffsetDegrees * 3.14159265358979f / 180.0f;
        placement.facing = turnAboutVertical(placement.facing, d);
        placement.angle -= d;
    }
    return placement;
}

DeathBodyPlacement computeDeathBodyPlacement(const KRClassicAIController& killer, const DeathBodyState& body, float yaw)
{
    const bool headUsed = body.useHead && (body.weld || body.headPull > 0.0f);
    const KillerFrame frame{killer.position, headUsed ? killer.getEatAnimHeadPosition() : killer.position};
    const DeathBodyRule rule{body.ahead, body.up, body.side, body.headPull, body.turnAround, body.yawOffsetDegrees,
                             body.useHead, body.weld, body.reach};
    return computeDeathBodyPlacement(frame, rule, yaw);
}

glm::mat4 weldedBodyMatrix(const glm::mat4& killer, const DeathBodyPlacement& placement)
{
    glm::mat4 m = killer;
    float remaining = placement.angle;
    if (std::fabs(placement.angle - kHalfTurn) < kQuarterTurn) {
        m[0] = -m[0];
        m[2] = -m[2];
        remaining = placement.angle - kHalfTurn;
    }
    if (remaining != 0.0f) m = glm::rotate(m, remaining, glm::vec3(0.0f, 1.0f, 0.0f));
    m[3] += glm::vec4(placement.offset, 0.0f);
    return m;
}

glm::vec3 offsetAlongFacing(const glm::vec3& vector, const DeathBodyPlacement& placement)
{
    if (std::cos(placement.angle) <= -0.999f) return {-vector.x, vector.y, -vector.z};
    return vector;
}

bool victimLiesDown(bool trample, const std::string& clip, const std::string& lyingClip)
{
    if (trample || clip.empty() || clip.size() != lyingClip.size()) return false;
    for (std::size_t i = 0; i < clip.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(clip[i])) != std::tolower(static_cast<unsigned char>(lyingClip[i])))
            return false;
    }
    return true;
}

float lyingChestAhead(const V2CarFile* model, const std::string& clip, float scale)
{
    if (!model) return 0.0f;
    const auto animation = model->findAnimation(clip);
    if (!animation || animation->getFrameCount() <= 0) return 0.0f;
    const int last = animation->getFrameCount() - 1;
    const KRAnimation::Box box = animation->getInterpolatedBounds(last, last, 0.0f);
    const float minZ = box[2], maxZ = box[5];
    return (maxZ - 0.25f * (maxZ - minZ)) * 0.0625f * scale;
}
