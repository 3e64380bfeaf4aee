// Ground contacts: up to six places where the model's bottom touches the ground, found once, the
// ground plane fitted under them (pitch, roll and body height near a player), the animated feet
// of the current pose set on the ground, and whether the feet touch the ground.
#include "ai/KRClassicAIController.h"

#include "legacy/assets/V2CarFile.h"
#include "platform/KRClock.h"
#include "world/KRAIRenderBackendGLB.h"
#include "world/KRGLTFCharacterModel.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <iostream>
#include <sstream>

namespace {

constexpr float kBottomShare = 0.15f;
constexpr float kContactClearanceShare = 0.3f;
// Probe builds whose probes the log lists, over the whole process.
constexpr int kLoggedProbeBuilds = 5;
std::atomic<int> probeBuildsLogged{0};

// The weighted sums of the bottom vertices in one of the six cells under the model.
struct ProbeCell {
    float wx = 0.0f, wz = 0.0f, w = 0.0f, wxx = 0.0f, wzz = 0.0f;
    int count = 0;
};

} // namespace

void KRClassicAIController::computeGroundContactProbes()
{
    contactProbesBuilt = true;
    contactProbes.clear();
    if (hasGltfBody()) {
        const auto& body = static_cast<const KRAIRenderBackendGLB&>(*renderBackend).getCharacterModel();
        if (body && body->getMesh()) {
            const KRGLTFMesh& mesh = *body->getMesh();
            buildProbesFrom(mesh.getVertices(), mesh.getBoundsMin(), mesh.getBoundsMax());
            return;
        }
    }
    if (!geometry) return;
    const auto bounds = geometry->GetAabbBounds();
    buildProbesFrom(geometry->GetVertices(), bounds.first, bounds.second);
}

void KRClassicAIController::buildProbesFrom(const std::vector<Vertex>& vertices, const glm::vec3& low,
                                            const glm::vec3& high)
{
    if (vertices.empty()) return;
    const glm::vec3 extent = high - low;
    const bool degenerate = !(std::isfinite(extent.x) && std::isfinite(extent.y) && std::isfinite(extent.z)) ||
                            !(extent.x > 0.0f && extent.y > 0.0f && extent.z > 0.0f);
    if (degenerate) {
        std::cout << "[ContactProbes] " << config.name << ": skipping, degenerate model bounds (" << extent.x << " x "
                  << extent.y << " x " << extent.z << ")\n";
        return;
    }
    const float threshold = low.y + kBottomShare * extent.y;
    std::array<ProbeCell, 6> cells{};
    std::size_t bottom = 0;
    for (const auto& vertex : vertices) {
        const glm::vec3& p = vertex.getPos();
        if (p.y > threshold) continue;
        ++bottom;
        const int band = std::clamp(static_cast<int>((p.z - low.z) / (extent.z / 3.0f)), 0, 2);
        const int side = static_cast<int>((p.x - low.x) / (extent.x / 2.0f)) < 1 ? 0 : 1;
        const float w = 1.0f - std::clamp((p.y - low.y) / std::max(threshold - low.y, 0.001f), 0.0f, 1.0f);
        ProbeCell& cell = cells[static_cast<std::size_t>(band * 2 + side)];
        cell.wx += w * p.x;
        cell.wz += w * p.z;
        cell.w += w;
        cell.wxx += w * p.x * p.x;
        cell.wzz += w * p.z * p.z;
        ++cell.count;
    }
    for (const ProbeCell& cell : cells) {
        if (cell.count <= 1 || cell.w <= 0.001f) continue;
        const float x = cell.wx / cell.w;
        const float z = cell.wz / cell.w;
        const float spread = std::sqrt(std::max(cell.wxx / cell.w - x * x, 0.0f) + std::max(cell.wzz / cell.w - z * z, 0.0f));
        contactProbes.push_back({x, z, cell.w / static_cast<float>(cell.count), std::max(spread, 0.01f * extent.x)});
    }
    logProbes(bottom, vertices.size(), threshold, extent.y);
}

void KRClassicAIController::logProbes(std::size_t bottomVertices, std::size_t vertices, float threshold,
                                      float modelHeight) const
{
    if (probeBuildsLogged.fetch_add(1, std::memory_order_relaxed) < kLoggedProbeBuilds) {
        const float size = config.scale / 16.0f;
        std::ostringstream line;
        line << "[ContactProbes] " << config.name << ": " << contactProbes.size() << " probes from " << bottomVertices
             << "/" << vertices << " bottom verts (threshold=" << threshold << " modelH=" << modelHeight << ")";
        for (const ContactProbe& probe : contactProbes) {
            line << " [x=" << probe.x * size << " z=" << probe.z * size << " r=" << probe.radius * size << "]";
        }
        std::cout << line.str() << '\n';
    }
    if (!contactProbes.empty()) {
        reportToDebugWindow("Contact probes: " + std::to_string(contactProbes.size()) + " from " +
                            std::to_string(bottomVertices) + "/" + std::to_string(vertices) + " bottom vertices");
    }
}

KRClassicAIController::Orientation KRClassicAIController::computeContactBasedOrientation(float yaw) const
{
    if (contactProbes.empty()) return {};
    const float size = config.scale / 16.0f;
    const float cosine = std::cos(yaw);
    const float sine = std::sin(yaw);
    struct Sample {
        float x, z, g, w;
    };
    std::vector<Sample> samples;
    float weights = 0.0f, meanX = 0.0f, meanZ = 0.0f, meanG = 0.0f;
    for (const ContactProbe& probe : contactProbes) {
        const float x = position.x + size * (probe.x * cosine + probe.z * sine);
        const float z = position.z + size * (-probe.x * sine + probe.z * cosine);
        const float g = resolveGround(x, z).height;
        samples.push_back({x, z, g, probe.weight});
        weights += probe.weight;
        meanX += probe.weight * x;
        meanZ += probe.weight * z;
        meanG += probe.weight * g;
    }
    if (weights < 0.001f) return {};
    meanX /= weights;
    meanZ /= weights;
    meanG /= weights;
    double sxx = 0, sxz = 0, szz = 0, sxg = 0, szg = 0;
    for (const Sample& s : samples) {
        const double dx = s.x - meanX, dz = s.z - meanZ, dg = s.g - meanG;
        sxx += s.w * dx * dx;
        sxz += s.w * dx * dz;
        szz += s.w * dz * dz;
        sxg += s.w * dx * dg;
        szg += s.w * dz * dg;
    }
    const double determinant = sxx * szz - sxz * sxz;
    if (std::fabs(determinant) < 1e-10) return {};
    const auto a = static_cast<float>((szz * sxg - szg * sxz) / determinant);
    const auto b = static_cast<float>((sxx * szg - sxg * sxz) / determinant);
    return {std::atan(a * sine + b * cosine), std::atan(a * cosine - b * sine),
            meanG + a * (position.x - meanX) + b * (position.z - meanZ)};
}

bool KRClassicAIController::hasGroundContact() const
{
    if (behaviorType == BehaviorType::FLYING_AMBIENT) return phase == AIPhase::LANDED;
    float height = body.height;
    if (!(height > 0.0f)) {
        if (!geometry) return true;
        const auto rest = geometry->GetRestPoseBounds();
        height = (rest.second.y - rest.first.y) * config.scale / 16.0f;
    }
    if (height <= 0.0f) return true;
    if (gaitTracker.valid()) return gaitTracker.lowestClearance() <= kContactClearanceShare * height;
    if (!geometry) return true;
    const float feet = position.y + geometry->GetRestPoseBounds().first.y * config.scale / 16.0f;
    return feet - resolveGround(position.x, position.z).height <= kContactClearanceShare * height;
}

float KRClassicAIController::getContactIntensity() const
{
    return std::clamp(0.25f + 0.06f * config.weight, 0.3f, 0.65f);
}

glm::mat4 KRClassicAIController::buildContactTransform() const
{
    return Transform::BuildModelMatrixYXZ(position, getTransform().rotation, glm::vec3(config.scale / 16.0f));
}

bool KRClassicAIController::hasGltfBody() const
{
    return dynamic_cast<const KRAIRenderBackendGLB*>(renderBackend.get()) != nullptr;
}

bool KRClassicAIController::currentClipPose(int& frameA, int& frameB, float& blend) const
{
    if (renderBackend) {
        frameA = renderBackend->getAnimationFrameA();
        frameB = renderBackend->getAnimationFrameB();
        blend = renderBackend->getAnimationBlend();
        return true;
    }
    const std::shared_ptr<KRAnimation> clip = model ? model->findAnimation(currentAnimation) : nullptr;
    if (!clip) return false;
    KRGeometry::ComputeAnimationPose(*clip, krClockSeconds(), animationStartTime, animationLooping, frameA, frameB,
                                     blend, 1.0f, 1);
    return true;
}

const KRGaitContactTracker& KRClassicAIController::updateAnimatedContacts()
{
    gaitTracker.bind(model.get());
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    if (!gaitTracker.table() || !currentClipPose(frameA, frameB, blend)) {
        gaitTracker.clear();
        return gaitTracker;
    }
    const float pitch = hasGltfBody() ? beta * (1.0f - swimBlend) : 0.0f;
    gaitTracker.resolve(currentAnimation, frameA, frameB, blend, buildContactTransform(), config.scale / 16.0f, bodyBend,
                        pitch, [this](float x, float z) { return resolveGround(x, z).height; });
    return gaitTracker;
}

const KRFootprintShapes* KRClassicAIController::getFootprintShapes() const
{
    return model ? model->getFootprintShapes() : nullptr;
}

const KRGaitTable* KRClassicAIController::gaitTable()
{
    gaitTracker.bind(model.get());
    return gaitTracker.table();
}

float KRClassicAIController::modelHeightWorld() const
{
    if (body.height > 0.0f) return body.height;
    if (!geometry) return 0.0f;
    const auto rest = geometry->GetRestPoseBounds();
    return (rest.second.y - rest.first.y) * config.scale / 16.0f;
}
