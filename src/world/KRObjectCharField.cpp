#include "world/KRObjectCharField.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace {

bool expired(const KRObjectCharField::Spot& spot, double time)
{
    return time - spot.time > spot.life;
}

bool live(const KRObjectCharField::Spot& spot, double time)
{
    return time >= spot.time && !expired(spot, time);
}

} // namespace

KRObjectCharField::Spot* KRObjectCharField::mergeTarget(const glm::vec3& centre, float radius, double time,
                                                        bool leavesOnly, bool blood)
{
    for (Spot& spot : m_spots) {
        if (spot.blood != blood || spot.leavesOnly != leavesOnly || expired(spot, time)) continue;
        if (glm::distance(spot.centre, centre) < 0.5f * std::max(spot.radius, radius)) return &spot;
    }
    return nullptr;
}

void KRObjectCharField::add(const glm::vec3& centre, float radius, double time, float life, float ember,
                            bool leavesOnly)
{
    if (radius <= 0.0f || life <= 0.0f) return;
    if (Spot* spot = mergeTarget(centre, radius, time, leavesOnly, false)) {
        spot->radius = std::max(spot->radius, radius);
        spot->time = time;
        spot->life = std::max(spot->life, life);
        spot->ember = ember;
        return;
    }
    store({centre, radius, time, life, ember, leavesOnly, false, glm::vec3(0.0f), 0.0f}, time);
}

void KRObjectCharField::addBlood(const glm::vec3& centre, float radius, const glm::vec3& tint, float run, double time,
                                 float life, bool leavesOnly)
{
    if (radius <= 0.0f || life <= 0.0f) return;
    if (Spot* spot = mergeTarget(centre, radius, time, leavesOnly, true)) {
        spot->radius = std::max(spot->radius, radius);
        spot->time = time;
        spot->life = std::max(spot->life, life);
        spot->run = std::max(spot->run, run);
        spot->tint = 0.5f * (spot->tint + tint);
        return;
    }
    store({centre, radius, time, life, 0.0f, leavesOnly, true, tint, run}, time);
}

void KRObjectCharField::store(const Spot& spot, double time)
{
    const auto old = std::find_if(m_spots.begin(), m_spots.end(), [&](const Spot& s) { return expired(s, time); });
    if (old != m_spots.end()) {
        *old = spot;
    } else if (m_spots.size() >= capacity) {
        m_spots[m_cursor] = spot;
        m_cursor = (m_cursor + 1) % capacity;
    } else {
        m_spots.push_back(spot);
    }
}

void KRObjectCharField::clear()
{
    m_spots.clear();
    m_cursor = 0;
}

std::vector<const KRObjectCharField::Spot*> KRObjectCharField::nearestLive(const glm::vec3& position, double now,
                                                                           bool blood, int limit) const
{
    std::vector<const Spot*> found;
    if (limit <= 0) return found;
    for (const Spot& spot : m_spots) {
        if (spot.blood == blood && live(spot, now)) found.push_back(&spot);
    }
    const auto nearer = [&](const Spot* a, const Spot* b) {
        const glm::vec3 da = a->centre - position, db = b->centre - position;
        return glm::dot(da, da) < glm::dot(db, db);
    };
    const std::size_t kept = std::min(found.size(), static_cast<std::size_t>(limit));
    std::partial_sort(found.begin(), found.begin() + static_cast<long>(kept), found.end(), nearer);
    found.resize(kept);
    return found;
}

int KRObjectCharField::select(const glm::vec3& position, double now, glm::vec4* spots, glm::vec4* states,
                              int limit) const
{
    const std::vector<const Spot*> nearest = nearestLive(position, now, false, limit);
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        const Spot& s = *nearest[i];
        spots[i] = glm::vec4(s.centre, s.radius);
        states[i] = glm::vec4(static_cast<float>(now - s.time), s.life, s.ember, s.leavesOnly ? 1.0f : 0.0f);
    }
    return static_cast<int>(nearest.size());
}

int KRObjectCharField::selectBlood(const glm::vec3& position, double now, glm::vec4* spots, glm::vec4* states,
                                   glm::vec4* tints, int limit) const
{
    const std::vector<const Spot*> nearest = nearestLive(position, now, true, limit);
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        const Spot& s = *nearest[i];
        spots[i] = glm::vec4(s.centre, s.radius);
        states[i] = glm::vec4(static_cast<float>(now - s.time), s.life, s.run, s.leavesOnly ? 1.0f : 0.0f);
        tints[i] = glm::vec4(s.tint, 1.0f);
    }
    return static_cast<int>(nearest.size());
}
