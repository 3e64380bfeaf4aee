#include "ai/KRCreatureSpacing.h"

#include "ai/KRClassicAIController.h"
#include "platform/KRProfiler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <unordered_map>

namespace {

constexpr float kDegenerate = 1e-6f;
constexpr float kCoincident = 1e-4f;

std::int64_t spacingCellKey(std::int64_t x, std::int64_t z) { return (x << 32) ^ (z & 0xFFFFFFFF); }

glm::vec2 unitOr(const glm::vec2& v, const glm::vec2& fallback)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > kCoincident ? v / length : fallback;
}

// Closest points of segments p1-q1 and p2-q2 (the standard clamped method).
void closestPoints(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& p2, const glm::vec2& q2, glm::vec2& c1,
                   glm::vec2& c2)
{
    const glm::vec2 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.x * d1.x + d1.y * d1.y;
    const float e = d2.x * d2.x + d2.y * d2.y;
    const float f = d2.x * r.x + d2.y * r.y;
    float s = 0.0f, t = 0.0f;
    if (a <= kDegenerate && e <= kDegenerate) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= kDegenerate) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.x * r.x + d1.y * r.y;
        if (e <= kDegenerate) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.x * d2.x + d1.y * d2.y;
            const float denom = a * e - b * b;
            s = denom > kDegenerate ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

} // namespace

float KRCreatureSpacing::gainFor(double elapsed)
{
    if (elapsed <= 0.0) return 0.0f;
    return static_cast<float>(1.0 - std::exp(-std::min(elapsed, 0.25) / 0.15));
}

float KRCreatureSpacing::formationSpacing(float halfLength, float radius, float setback)
{
    if (radius <= 0.0f) return 0.0f;
    return (std::max(setback, 0.0f) + 1.0f) * 2.0f * std::sqrt((std::max(halfLength, 0.0f) + radius) * radius);
}

float KRCreatureSpacing::segmentDistance(const Body& a, const Body& b, glm::vec2& normal)
{
    glm::vec2 ca, cb;
    closestPoints(a.position - a.axis * a.halfLength, a.position + a.axis * a.halfLength,
                  b.position - b.axis * b.halfLength, b.position + b.axis * b.halfLength, ca, cb);
    const glm::vec2 between = ca - cb;
    const float distance = std::sqrt(between.x * between.x + between.y * between.y);
    if (distance > kCoincident) {
        normal = between / distance;
    } else {
        normal = unitOr(a.position - b.position, glm::vec2(a.axis.y, -a.axis.x));
    }
    return distance;
}

std::vector<glm::vec2> KRCreatureSpacing::resolve(const std::vector<Body>& bodies, const Step& step, Stats* stats)
{
    std::vector<glm::vec2> corrections(bodies.size(), glm::vec2(0.0f));
    if (bodies.size() < 2) return corrections;
    const float k = std::max(step.setback, 0.0f) + 1.0f;
    const float gain = std::clamp(step.gain, 0.0f, 1.0f);
    std::unordered_map<std::int64_t, std::vector<std::int32_t>> grid;
    std::vector<std::pair<glm::ivec2, glm::ivec2>> spans(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Body& body = bodies[i];
        const float reach = body.radius * k + std::fabs(body.halfLength);
        const glm::ivec2 low{static_cast<int>(std::floor((body.position.x - reach) / kCellSize)),
                             static_cast<int>(std::floor((body.position.y - reach) / kCellSize))};
        const glm::ivec2 high{static_cast<int>(std::floor((body.position.x + reach) / kCellSize)),
                              static_cast<int>(std::floor((body.position.y + reach) / kCellSize))};
        spans[i] = {low, high};
        for (int x = low.x; x <= high.x; ++x) {
            for (int z = low.y; z <= high.y; ++z) grid[spacingCellKey(x, z)].push_back(static_cast<std::int32_t>(i));
        }
    }
    std::vector<std::int32_t> seenBy(bodies.size(), -1);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Body& a = bodies[i];
        for (int x = spans[i].first.x; x <= spans[i].second.x; ++x) {
            for (int z = spans[i].first.y; z <= spans[i].second.y; ++z) {
                for (const std::int32_t j : grid[spacingCellKey(x, z)]) {
                    if (j <= static_cast<std::int32_t>(i) || seenBy[j] == static_cast<std::int32_t>(i)) continue;
                    seenBy[j] = static_cast<std::int32_t>(i);
                    const Body& b = bodies[static_cast<std::size_t>(j)];
                    if ((a.pinned && b.pinned) || a.top < b.bottom || b.top < a.bottom) continue;
                    glm::vec2 n;
                    const float d = segmentDistance(a, b, n);
                    const float r = a.radius + b.radius;
                    if (d >= k * r) continue;
                    if (stats) {
                        ++stats->pairs;
                        if (d < r) {
                            ++stats->clipping;
                            stats->deepest = std::max(stats->deepest, (r - d) / std::max(r, 0.001f));
                        }
                    }
                    const float overlap = std::max(r - d, 0.0f);
                    const float push = overlap + (k * r - d - overlap) * gain;
                    float shareA = 0.0f, shareB = 0.0f;
                    if (a.pinned) {
                        shareB = 1.0f;
                    } else if (b.pinned) {
                        shareA = 1.0f;
                    } else {
                        const float ma = std::max(a.mass, 0.01f), mb = std::max(b.mass, 0.01f);
                        shareA = mb / (ma + mb);
                        shareB = ma / (ma + mb);
                    }
                    corrections[i] += n * (push * shareA);
                    corrections[static_cast<std::size_t>(j)] -= n * (push * shareB);
                }
            }
        }
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].pinned) {
            corrections[i] = glm::vec2(0.0f);
            continue;
        }
        const float limit = bodies[i].maxStep > 0.0f ? bodies[i].maxStep : step.defaultMaxStep;
        const float length = std::sqrt(corrections[i].x * corrections[i].x + corrections[i].y * corrections[i].y);
        if (length > limit) corrections[i] *= length > 0.0f ? std::max(limit, 0.0f) / length : 0.0f;
    }
    return corrections;
}

bool KRCreatureSpacing::bodyOf(const KRClassicAIController& creature, double elapsed, Body& body)
{
    const bool flying = creature.behaviorType == BehaviorType::FLYING_AMBIENT && creature.phase != AIPhase::LANDED &&
                        creature.phase != AIPhase::AFLOAT;
    const float radius = creature.body.width / 2.0f;
    if (creature.dead || flying || creature.dormant || !(radius > 0.0f)) return false;
    body.position = creature.getBodyCentreXZ();
    body.axis = {std::sin(creature.alpha), std::cos(creature.alpha)};
    body.radius = radius;
    body.halfLength = std::max(creature.body.length / 2.0f - radius, 0.0f);
    body.bottom = creature.position.y + creature.body.bottom;
    body.top = creature.getBodyTopY();
    body.mass = creature.config.weight;
    const float seconds = static_cast<float>(std::min(std::max(elapsed, 0.0), 0.25));
    body.maxStep = std::max(creature.config.scale * creature.config.runSpeed * 1.5f * 16.0f, 48.0f) * seconds;
    body.pinned = creature.pinnedForSpacing();
    return true;
}

void KRCreatureSpacing::gather(const CreatureList& creatures, double elapsed)
{
    bodies.clear();
    controllers.clear();
    for (const auto& creature : creatures) {
        Body body;
        if (!creature || !bodyOf(*creature, elapsed, body)) continue;
        bodies.push_back(body);
        controllers.push_back(creature.get());
    }
}

void KRCreatureSpacing::apply(const CreatureList& creatures, const Tuning& tuning, double elapsed)
{
    if (!tuning.enabled && !logRequested) return;
    KRProfileScope scope("AI_Spacing");
    gather(creatures, elapsed);
    const float seconds = static_cast<float>(std::min(std::max(elapsed, 0.0), 0.25));
    const Step step{tuning.setback, gainFor(elapsed), seconds * 48.0f};
    if (tuning.enabled) {
        const std::vector<glm::vec2> corrections = resolve(bodies, step);
        for (std::size_t i = 0; i < corrections.size(); ++i) {
            const glm::vec2& c = corrections[i];
            if (std::sqrt(c.x * c.x + c.y * c.y) >= kMinCorrection) controllers[i]->nudge(c, elapsed);
        }
    }
    if (logRequested) log(tuning, elapsed);
}

void KRCreatureSpacing::log(const Tuning& tuning, double elapsed)
{
    logClock += std::max(elapsed, 0.0);
    if (logClock < kLogInterval) return;
    logClock = 0.0;
    std::vector<KRClassicAIController*> moved = controllers;
    bodies.clear();
    for (KRClassicAIController* creature : moved) {
        Body body;
        if (bodyOf(*creature, elapsed, body)) bodies.push_back(body);
    }
    Stats stats;
    resolve(bodies, {tuning.setback, gainFor(elapsed), static_cast<float>(std::min(std::max(elapsed, 0.0), 0.25)) * 48.0f}, &stats);
    std::cout << "[Spacing] " << (tuning.enabled ? "on" : "off") << ": " << bodies.size() << " bodies, " << stats.pairs
              << " pairs inside their setback, " << stats.clipping << " clipping (deepest "
              << static_cast<int>(stats.deepest * 100.0f) << "%)\n";
}
