#include "ai/KRHoldPattern.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr float kMarginReaches = 1.5f;
constexpr float kCloseEnoughReaches = 2.5f;
constexpr double kLongestBackOff = 4.0;
constexpr double kShortestCircle = 3.0;
constexpr double kCircleSpread = 5.0;
constexpr float kRingLead = 0.6f;   // radians ahead on the ring the circling creature aims

} // namespace

KRHoldPattern::Step KRHoldPattern::step(const glm::vec2& position, const glm::vec2& centre, float radius,
                                        float reach, double now, double random)
{
    Ring ring;
    ring.centre = centre;
    ring.radius = radius;
    ring.reach = reach;
    ring.margin = kMarginReaches * reach;
    const glm::vec2 offset = position - centre;
    ring.distance = glm::length(offset);
    if (ring.distance > 0.001f) ring.away = offset / ring.distance;
    const double draw = std::clamp(random, 0.0, 1.0);
    switch (m_mode) {
    case ClosingIn: return closingInStep(ring, now);
    case BackingOff: return backingOffStep(ring, now, draw);
    case Circling: return circlingStep(ring, now);
    default: return idleStep(ring, now, draw);
    }
}

KRHoldPattern::Step KRHoldPattern::idleStep(const Ring& ring, double now, double draw)
{
    if (ring.distance > ring.radius + ring.margin) return goIdle(ring);
    m_direction = draw < 0.5 ? 1.0f : -1.0f;
    startCircling(now, draw);
    return circlingStep(ring, now);
}

KRHoldPattern::Step KRHoldPattern::closingInStep(const Ring& ring, double now)
{
    if (ring.distance > kCloseEnoughReaches * ring.reach) return toward(ring.centre, ClosingIn);
    m_mode = BackingOff;
    m_stateTime = now;
    return toward(ring.onRing(), BackingOff);
}

KRHoldPattern::Step KRHoldPattern::backingOffStep(const Ring& ring, double now, double draw)
{
    if (ring.distance < ring.radius - ring.margin && now - m_stateTime < kLongestBackOff) {
        return toward(ring.onRing(), BackingOff);
    }
    if (ring.distance > ring.radius + ring.margin) return goIdle(ring);
    startCircling(now, draw);
    return circlingStep(ring, now);
}

KRHoldPattern::Step KRHoldPattern::circlingStep(const Ring& ring, double now)
{
    if (ring.distance > ring.radius + ring.margin) return goIdle(ring);
    if (ring.distance < ring.radius - ring.margin) return toward(ring.onRing(), Circling);
    if (now > m_circleEnd) {
        m_mode = ClosingIn;
        m_stateTime = now;
        return toward(ring.centre, ClosingIn);
    }
    const float around = std::atan2(ring.away.x, ring.away.y) + m_direction * kRingLead;
    return toward(ring.centre + glm::vec2(std::sin(around), std::cos(around)) * ring.radius, Circling);
}

void KRHoldPattern::startCircling(double now, double draw)
{
    m_mode = Circling;
    m_stateTime = now;
    m_circleEnd = now + kShortestCircle + kCircleSpread * draw;
}

KRHoldPattern::Step KRHoldPattern::goIdle(const Ring& ring)
{
    m_mode = Idle;
    Step idle;
    idle.goal = ring.centre;
    return idle;
}

KRHoldPattern::Step KRHoldPattern::toward(const glm::vec2& goal, std::int32_t mode)
{
    Step step;
    step.goal = goal;
    step.active = true;
    step.mode = mode;
    return step;
}
