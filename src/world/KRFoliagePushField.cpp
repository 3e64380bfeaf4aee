#include "world/KRFoliagePushField.h"

#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace {

constexpr float kJumpDistance = 64.0f;     // farther in one step: no smoothing across the gap
constexpr float kFollowSpeed = 320.0f;     // units a second the smoothed position may move
constexpr float kTurnRate = 1.6f;          // radians a second the heading may turn
constexpr float kHunterAhead = 6.0f;

struct Candidate {
    const KRFoliagePusher* body;
    float age;
    float distance2;
    bool live;
};

} // namespace

void KRFoliagePushField::beginFrame(double now, const glm::vec3& view)
{
    m_now = now;
    m_view = view;
    ++m_frame;
    m_pushers.clear();
    std::erase_if(m_wake, [&](const WakeSample& sample) { return now - sample.time > kWakeSeconds; });
    std::erase_if(m_tracks, [&](const auto& entry) { return now - entry.second.lastUpdate > kTrackSeconds; });
}

const KRFoliagePushField::Track* KRFoliagePushField::track(std::uint64_t key) const
{
    const auto found = m_tracks.find(key);
    return found == m_tracks.end() ? nullptr : &found->second;
}

glm::vec2 KRFoliagePushField::dampedFacing(Track& track, glm::vec2 wanted) const
{
    const float length = glm::length(wanted);
    if (length < 0.0001f) return track.heading;
    wanted /= length;
    if (glm::length(track.heading) < 0.0001f) {
        track.heading = wanted;
        return track.heading;
    }
    const float dt = static_cast<float>(std::max(m_now - track.lastUpdate, 0.001));
    float angle = std::atan2(track.heading.x * wanted.y - track.heading.y * wanted.x, glm::dot(track.heading, wanted));
    angle = std::clamp(angle, -kTurnRate * dt, kTurnRate * dt);
    const float c = std::cos(angle), s = std::sin(angle);
    track.heading = {track.heading.x * c - track.heading.y * s, track.heading.x * s + track.heading.y * c};
    return track.heading;
}

// The smoothed position follows the body at a bounded speed, and its travel turns the heading.
void KRFoliagePushField::followTrack(Track& track, float x, float z)
{
    const glm::vec2 target(x, z);
    if (!track.seen) {
        track.seen = true;
        track.position = target;
        track.wakeAnchor = target - glm::vec2(1000000.0f);
    } else {
        const float dt = static_cast<float>(std::max(m_now - track.lastUpdate, 0.001));
        const float d = glm::distance(track.position, target);
        if (d > kJumpDistance) {
            track.position = target;
        } else if (d > 0.0001f) {
            track.position += (target - track.position) / d * std::min(kFollowSpeed * dt, d);
        }
        const float moved = glm::distance(track.previous, track.position);
        const float speed = moved / dt;
        track.moving += (std::min(speed / 8.0f, 1.0f) - track.moving) * 0.25f;
        if (moved > 0.05f && speed > 4.0f) {
            const glm::vec2 travel = (track.position - track.previous) / moved;
            if (glm::length(track.heading) < 0.0001f) {
                track.heading = travel;
            } else {
                dampedFacing(track, travel);
            }
        }
    }
    track.previous = track.position;
    track.lastUpdate = m_now;
}

void KRFoliagePushField::layWake(Track& track, const KRFoliagePusher& pushed)
{
    const float spacing = std::max(0.5f * pushed.bodyRadius, 0.5f);
    if (glm::distance(track.position, track.wakeAnchor) < spacing) return;
    if (m_wake.size() == kMaxWake) m_wake.pop_front();
    m_wake.push_back({pushed, m_now});
    track.wakeAnchor = track.position;
}

void KRFoliagePushField::add(std::uint64_t key, const KRFoliagePusher& body)
{
    if (body.bodyRadius <= 0.0f || !std::isfinite(body.x) || !std::isfinite(body.z)) return;
    Track& track = m_tracks[key];
    followTrack(track, body.x, body.z);
    KRFoliagePusher pushed = body;
    pushed.x = track.position.x;
    pushed.z = track.position.y;
    pushed.headingX = track.heading.x;
    pushed.headingZ = track.heading.y;
    pushed.moving = track.moving;
    m_pushers.push_back(pushed);
    layWake(track, pushed);
}

void KRFoliagePushField::addHunter(std::uint64_t key, const glm::vec3& feet, float height, const glm::vec3& facing,
                                   bool lying, bool deepWater)
{
    KRFoliagePusher body;
    body.groundY = body.bellyY = feet.y;
    body.weight = 1.0f;
    body.lying = lying || deepWater;
    body.local = true;
    if (lying) {
        body.x = feet.x;
        body.z = feet.z;
        body.topY = feet.y + 13.0f;
        body.bodyRadius = body.legRadius = 13.0f;
    } else {
        glm::vec2 look(facing.x, facing.z);
        look = glm::length(look) > 0.0001f ? glm::normalize(look) : glm::vec2(0.0f);
        const glm::vec2 heading = dampedFacing(m_tracks[key], look);
        body.x = feet.x + heading.x * kHunterAhead;
        body.z = feet.z + heading.y * kHunterAhead;
        body.topY = feet.y + std::max(height, 1.0f);
        body.bodyRadius = body.legRadius = 10.0f;
    }
    add(key, body);
}

void KRFoliagePushField::addClassicAI(const Creature& creature)
{
    if (!creature.lying && !creature.groundContact) return;
    const glm::vec3 extent = glm::max(creature.boundsMax - creature.boundsMin, glm::vec3(1.0f));
    const float length = std::max(extent.x, extent.z), width = std::min(extent.x, extent.z);
    const float radius = creature.bodyRadius > 0.0f ? creature.bodyRadius : width * 0.5f * 0.85f;
    KRFoliagePusher body;
    body.groundY = creature.position.y;
    body.weight = creature.weight;
    body.lying = creature.lying;
    body.creature = true;
    body.id = creature.id * 4;
    if (creature.lying) {
        body.bodyRadius = body.legRadius = 1.3f * radius;
        body.bellyY = creature.position.y;
        body.topY = creature.position.y + 1.3f * radius;
    } else {
        body.bodyRadius = radius;
        body.legRadius = 0.45f * radius;
        body.bellyY = creature.position.y + 0.3f * extent.y;
        body.topY = creature.position.y + extent.y;
    }
    const glm::vec2 heading = dampedFacing(m_tracks[creature.id * 4], creature.look);
    const int samples = static_cast<int>(std::round(length / std::max(2.0f * body.bodyRadius, 1.0f)));
    const int count = samples >= 2 ? std::min(samples, 4) : 1;
    const float spread = std::max(length - 2.0f * body.bodyRadius, 0.0f);
    for (int i = 0; i < count; ++i) {
        const float along = count > 1 ? spread * (static_cast<float>(i) / static_cast<float>(count - 1) - 0.5f) : 0.0f;
        body.x = creature.position.x + heading.x * along;
        body.z = creature.position.z + heading.y * along;
        add(creature.id * 4 + static_cast<std::uint64_t>(i), body);
    }
}

void KRFoliagePushField::addRemoteBody(std::uint64_t key, const RemoteBody& remote)
{
    KRFoliagePusher body;
    body.x = remote.feet.x;
    body.z = remote.feet.z;
    body.groundY = body.bellyY = remote.feet.y;
    body.id = key;
    body.local = remote.local;
    if (remote.hunterShaped) {
        body.bodyRadius = body.legRadius = 10.0f * remote.scale;
        body.topY = remote.feet.y + 16.0f * remote.scale;
    } else {
        const float size = remote.scale / 16.0f;
        body.bodyRadius = size * remote.length * 0.5f;
        body.legRadius = 0.45f * body.bodyRadius;
        body.bellyY = remote.feet.y + std::max(size * (remote.centre - 0.4f * remote.height), 0.0f);
        body.topY = remote.feet.y + size * (remote.centre + 0.4f * remote.height);
        body.weight = remote.weight;
        body.creature = true;
    }
    add(key, body);
}

void KRFoliagePushField::applyToShader(KRRhiShaderProgram& program)
{
    auto [uploaded, fresh] = m_uploaded.try_emplace(&program, m_frame);
    if (!fresh && uploaded->second == m_frame) return;
    uploaded->second = m_frame;

    std::vector<Candidate> candidates;
    const auto distance2 = [&](const KRFoliagePusher& body) {
        const float dx = body.x - m_view.x, dz = body.z - m_view.z;
        return dx * dx + dz * dz;
    };
    for (const KRFoliagePusher& body : m_pushers) candidates.push_back({&body, 0.0f, distance2(body), true});
    for (const WakeSample& sample : m_wake) {
        candidates.push_back({&sample.body, static_cast<float>(m_now - sample.time), distance2(sample.body), false});
    }
    // Live bodies before the wake, nearer first within each.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.live != b.live ? a.live : a.distance2 < b.distance2;
    });
    if (candidates.size() > kMaxUploaded) candidates.resize(kMaxUploaded);

    program.setInt("uPushCount", static_cast<int>(candidates.size()));
    program.setFloat("uPushMaxBend", kMaxBend);
    if (candidates.empty()) return;
    std::vector<glm::vec4> position, span, direction;
    for (const Candidate& c : candidates) {
        const KRFoliagePusher& b = *c.body;
        position.emplace_back(b.x, b.z, b.bodyRadius, b.legRadius);
        span.emplace_back(b.groundY, b.bellyY, b.topY, c.age);
        direction.emplace_back(b.headingX, b.headingZ, b.moving, b.weight);
    }
    const int count = static_cast<int>(candidates.size());
    program.setVec4Array("uPushPos", position.data(), count);
    program.setVec4Array("uPushSpan", span.data(), count);
    program.setVec4Array("uPushDir", direction.data(), count);
}
