#include "world/KRTrunkFlexField.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRFoliagePushField.h"
#include "world/KRWorldObjectPlacement.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec4.hpp>

namespace {

using Tree = KRTrunkFlexSpring::Tree;
using Press = KRTrunkFlexSpring::Press;

constexpr float kMinWeight = 2.5f;          // lighter bodies never bend a tree
constexpr float kViewReach = 700.0f;        // bodies farther from the viewer are not tested
constexpr double kStrikeInterval = 1.0;
constexpr double kTestStrikeInterval = 2.0;
constexpr float kUploadThreshold = 1e-4f;

bool logging()
{
    static const bool on = std::getenv("KR_TRUNK_FLEX_LOG") != nullptr;
    return on;
}

// Share of the tree's lean carried at a height share u, as the shader bends the trunk.
float leanProfile(float u) { return 0.5f + 0.25f * u * (3.0f - u); }

struct BodyOnTree {
    glm::vec2 away;      // unit, the way the trunk is pushed
    float target;
    float impulse;
};

// The press a body puts on a tree of this wood and height at the anchor, or false when it misses.
bool pressOf(const KRFoliagePusher& body, const glm::vec2& anchor, const Tree& shape, BodyOnTree& out)
{
    const glm::vec2 centre(body.x, body.z), velocity(body.headingX, body.headingZ);
    const float d = glm::distance(anchor, centre);
    const float reach = body.bodyRadius + shape.wood;
    if (d >= reach) return false;
    const bool underWay = body.moving * 8.0f > 0.5f;   // moving is the speed over 8, smoothed
    glm::vec2 u = d > 0.001f ? (anchor - centre) / d : (underWay ? velocity : glm::vec2(1.0f, 0.0f));
    if (underWay) {
        const glm::vec2 w = u + (velocity - u) * 0.5f * body.moving;
        if (glm::length(w) > 0.001f) u = glm::normalize(w);
    }
    const float h = std::clamp(body.topY - body.groundY, 2.0f, shape.tall);
    float lean = std::asin(std::min((reach - d) / h, 1.0f));
    lean /= leanProfile(std::clamp(h / shape.tall, 0.0f, 1.0f));
    out.away = u;
    out.target = std::min(std::clamp(body.weight / 4.0f, 0.0f, 1.0f) * KRTrunkFlexSpring::leanLimit(shape), lean);
    const float heft = body.weight / 8.0f;
    out.impulse = body.moving * (heft < 0.25f ? 0.15f : std::min(heft, 2.0f) * 0.6f);
    return true;
}

float& trunkTestLeanRadians()
{
    static float lean = [] {
        const char* degrees = std::getenv("KR_TRUNK_FLEX_TEST");
        return degrees ? glm::radians(static_cast<float>(std::atof(degrees))) : 0.0f;
    }();
    return lean;
}

// Half the model's larger horizontal extent, in world units.
float trunkCanopyOf(const KRWorldModel& model)
{
    return std::max(model.boundsMax.x - model.boundsMin.x, model.boundsMax.z - model.boundsMin.z) * 0.5f / 16.0f;
}

// The cells within reach tiles of the object tile under (x, z), clamped to the map.
struct TrunkTileWindow {
    int x0, x1, z0, z1;
};

TrunkTileWindow trunkWindowAround(const V2MapFile& map, float x, float z, int reach)
{
    const glm::vec2 centre = V2MapFile::getObjectTileAt(x, z);
    const int cx = static_cast<int>(centre.x), cz = static_cast<int>(centre.y);
    return {std::max(cx - reach, 0), std::min(cx + reach, map.getWidth() - 1), std::max(cz - reach, 0),
            std::min(cz + reach, map.getHeight() - 1)};
}

} // namespace

float KRTrunkFlexSpring::stoutness(const Tree& tree)
{
    return std::clamp(std::clamp(tree.wood / 3.0f, 0.3f, 1.3f) * std::clamp((tree.tall - 30.0f) / 150.0f, 0.0f, 1.0f),
                      0.0f, 1.0f);
}

float KRTrunkFlexSpring::leanLimit(const Tree& tree)
{
    return std::clamp(0.55f - 0.06f * tree.wood, 0.03f, 0.5f) * (1.0f - 0.4f * stoutness(tree));
}

void KRTrunkFlexSpring::integrate(Tree& tree, const std::vector<Press>& presses, float dt)
{
    const float k = stoutness(tree);
    const float omega = (1.6f - 1.05f * k) * glm::two_pi<float>();
    const float zeta = 0.22f + 0.28f * k;
    glm::vec2 acceleration = -omega * omega * tree.tilt - 2.0f * zeta * omega * tree.velocity;
    if (!presses.empty()) {
        const float pressOmega = (4.0f - 2.0f * k) * glm::two_pi<float>();
        const float stiffness = pressOmega * pressOmega, damping = 1.4f * pressOmega;
        for (const Press& press : presses) {
            const float lean = glm::dot(tree.tilt, press.dir);
            if (lean < press.target) {
                acceleration += press.dir * stiffness * (press.target - lean) -
                                press.dir * damping * glm::dot(press.dir, tree.velocity);
            }
            if (!tree.pressed) tree.velocity += press.dir * press.impulse / (2.0f * k + 1.0f);
        }
    }
    tree.pressed = !presses.empty();
    tree.velocity += acceleration * dt;
    tree.tilt += tree.velocity * dt;
    const float limit = 1.15f * leanLimit(tree);
    const float lean = glm::length(tree.tilt);
    if (lean > limit) {
        const glm::vec2 out = tree.tilt / lean;
        tree.tilt = out * limit;
        const float outward = glm::dot(tree.velocity, out);
        if (outward > 0.0f) tree.velocity -= out * outward;
    }
}

void KRTrunkFlexField::rebindMap(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
{
    m_map = std::move(map);
    m_resources = std::move(resources);
    m_trees.clear();
    m_lastStep = -1.0;
}

float KRTrunkFlexField::testLean() { return trunkTestLeanRadians(); }

void KRTrunkFlexField::setTestLean(float radians) { trunkTestLeanRadians() = radians; }

bool KRTrunkFlexField::treeAt(int x, int z, Tree& tree, const KRWorldModel** found) const
{
    const int object = m_map->getObjectAt(x + z * m_map->getWidth());
    const KRWorldModel* model = object <= KRWorldObjectPlacement::kLastPlaceableObject ? m_resources->getWorldModel(object) : nullptr;
    if (!model || !model->isYieldable() || model->getObjectInfo()->radius <= 0) return false;
    const KRWorldModel::ObjectInfo& info = *model->getObjectInfo();
    tree = Tree{};
    tree.wood = std::min(info.radius / 16.0f, std::max(model->boleRadius / 16.0f, 0.5f));
    tree.tall = std::max(info.yHi / 16.0f, 4.0f);
    const glm::vec3 anchor = m_map->getObjectAnchor(x, z);
    tree.x = anchor.x;
    tree.z = anchor.z;
    if (found) *found = model;
    return true;
}

void KRTrunkFlexField::holdTestTilt(double now)
{
    const float lean = testLean();
    if (lean <= 0.0f || !m_map || !m_resources || !m_pushField) return;
    const glm::vec3& view = m_pushField->view();
    const TrunkTileWindow cells =
        trunkWindowAround(*m_map, view.x, view.z, static_cast<int>(std::ceil(160.0f / m_map->getTileLength())));
    for (int z = cells.z0; z <= cells.z1; ++z) {
        for (int x = cells.x0; x <= cells.x1; ++x) {
            Tree shape;
            const KRWorldModel* model = nullptr;
            if (!treeAt(x, z, shape, &model)) continue;
            const int cell = x + z * m_map->getWidth();
            auto found = m_trees.find(cell);
            if (found == m_trees.end()) {
                if (m_trees.size() >= kMaxTrees) continue;
                shape.born = now;
                found = m_trees.emplace(cell, shape).first;
            }
            Tree& tree = found->second;
            tree.tilt = {lean, 0.0f};
            tree.velocity = glm::vec2(0.0f);
            tree.pressed = true;
            if (!m_onStrike || now - tree.lastStrike < kTestStrikeInterval) continue;
            tree.lastStrike = now;
            m_onStrike({tree.x, m_map->getInterpolatedGroundHeight(tree.x, tree.z), tree.z, tree.tall, trunkCanopyOf(*model),
                        1.0f, 0.0f, 1.0f, KRTrunkFlexSpring::stoutness(tree)});
        }
    }
}

void KRTrunkFlexField::gatherPresses(double now, Presses& presses)
{
    if (!m_map || !m_resources || !m_pushField) return;
    const glm::vec3& view = m_pushField->view();
    const int width = m_map->getWidth();
    const float tile = m_map->getTileLength();
    for (const KRFoliagePusher& body : m_pushField->pushers()) {
        if (body.weight < kMinWeight || glm::distance(glm::vec2(body.x, body.z), glm::vec2(view.x, view.z)) > kViewReach) {
            continue;
        }
        const TrunkTileWindow cells =
            trunkWindowAround(*m_map, body.x, body.z, static_cast<int>(std::ceil((body.bodyRadius + 20.0f) / tile)));
        for (int z = cells.z0; z <= cells.z1; ++z) {
            for (int x = cells.x0; x <= cells.x1; ++x) {
                const int cell = x + z * width;
                Tree shape;
                const KRWorldModel* model = nullptr;
                if (!treeAt(x, z, shape, &model)) continue;
                const glm::vec2 anchor(shape.x, shape.z);
                BodyOnTree press{};
                if (!pressOf(body, anchor, shape, press)) continue;
                presses[cell].push_back({press.away, press.target, press.impulse});

                auto found = m_trees.find(cell);
                if (found == m_trees.end()) {
                    if (m_trees.size() >= kMaxTrees) continue;
                    shape.born = m_pushField->now();
                    found = m_trees.emplace(cell, shape).first;
                    if (logging()) {
                        std::cout << "[TrunkFlex] struck #" << cell << " at (" << anchor.x << ", " << anchor.y << ") wood "
                                  << shape.wood << " tall " << shape.tall << " by a body of weight " << body.weight
                                  << " moving " << body.moving << ", press " << press.target << " rad" << std::endl;
                    }
                }
                Tree& tree = found->second;
                if (!m_onStrike || tree.pressed || now - tree.lastStrike < kStrikeInterval) continue;
                tree.lastStrike = now;
                const float canopy = trunkCanopyOf(*model);
                const Strike strike{anchor.x, body.groundY, anchor.y, tree.tall, canopy, press.away.x, press.away.y,
                                    (0.35f + 0.65f * body.moving) * std::clamp(body.weight / 12.0f, 0.2f, 1.0f),
                                    KRTrunkFlexSpring::stoutness(tree)};
                m_strikes.push_back(strike);
                if (logging()) {
                    std::cout << "[TrunkFlex] strike at (" << strike.x << ", " << strike.z << ") strength "
                              << strike.strength << " heaviness " << strike.heaviness << " canopy " << strike.canopy << "\n";
                }
            }
        }
    }
}

void KRTrunkFlexField::advanceSprings(double now, const Presses& presses)
{
    static const std::vector<Press> none;
    if (m_lastStep < 0.0 || m_lastStep > now) m_lastStep = now;
    int steps = 0;
    while (now >= m_lastStep + kStepSeconds) {
        for (auto& [cell, tree] : m_trees) {
            const auto found = presses.find(cell);
            KRTrunkFlexSpring::integrate(tree, found == presses.end() ? none : found->second,
                                         static_cast<float>(kStepSeconds));
            tree.peakLean = std::max(tree.peakLean, glm::length(tree.tilt));
        }
        m_lastStep += kStepSeconds;
        if (++steps == kMaxStepsPerFrame) {
            m_lastStep = now;
            break;
        }
    }
}

void KRTrunkFlexField::settle(double now, const Presses& presses)
{
    std::erase_if(m_trees, [&](const auto& entry) {
        const Tree& tree = entry.second;
        const bool still = !tree.pressed && glm::length(tree.tilt) < 0.002f && glm::length(tree.velocity) < 0.01f &&
                           presses.find(entry.first) == presses.end();
        if (still && logging()) {
            std::cout << "[TrunkFlex] settled at (" << tree.x << ", " << tree.z << ") after " << now - tree.born
                      << " s, peak lean " << glm::degrees(tree.peakLean) << " deg" << std::endl;
        }
        return still;
    });
}

void KRTrunkFlexField::step(double now)
{
    m_strikes.clear();
    Presses presses;
    gatherPresses(now, presses);
    for (const Strike& strike : m_strikes) {
        if (m_onStrike) m_onStrike(strike);
    }
    advanceSprings(now, presses);
    holdTestTilt(now);
    settle(now, presses);
}

void KRTrunkFlexField::applyToShader(KRRhiShaderProgram& program)
{
    if (m_pushField && (!m_stepped || m_pushField->frame() != m_steppedFrame)) {
        m_stepped = true;
        m_steppedFrame = m_pushField->frame();
        step(m_pushField->now());
    }
    const std::uint64_t frame = m_pushField ? m_pushField->frame() : 0;
    auto [uploaded, fresh] = m_uploaded.try_emplace(&program, frame);
    if (!fresh && uploaded->second == frame) return;
    uploaded->second = frame;

    std::vector<const Tree*> leaning;
    for (const auto& entry : m_trees) {
        if (glm::length(entry.second.tilt) >= kUploadThreshold) leaning.push_back(&entry.second);
    }
    if (leaning.size() > kMaxUploaded) {
        const glm::vec3 view = m_pushField ? m_pushField->view() : glm::vec3(0.0f);
        const auto distance2 = [&](const Tree* t) { return (t->x - view.x) * (t->x - view.x) + (t->z - view.z) * (t->z - view.z); };
        std::partial_sort(leaning.begin(), leaning.begin() + kMaxUploaded, leaning.end(),
                          [&](const Tree* a, const Tree* b) { return distance2(a) < distance2(b); });
        leaning.resize(kMaxUploaded);
    }
    program.setInt("uFlexCount", static_cast<int>(leaning.size()));
    if (leaning.empty()) return;
    std::vector<glm::vec4> flex;
    for (const Tree* tree : leaning) flex.emplace_back(tree->x, tree->z, tree->tilt.x, tree->tilt.y);
    program.setVec4Array("uFlex", flex.data(), static_cast<int>(flex.size()));
}
