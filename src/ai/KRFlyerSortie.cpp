#include "ai/KRFlyerSortie.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kRunOutMargin = 64.0f;
constexpr double kRunOutSeconds = 12.0;
constexpr double kDiveSeconds = 45.0;
constexpr double kBreakSeconds = 40.0;
constexpr double kBreakTurnSeconds = 1.6;
constexpr float kBreakTurn = 1.2217305f;   // 70 degrees
constexpr float kSinkShare = 0.9396926f;
constexpr float kStrikeHeight = 10.0f;
constexpr float kStrikeReach = 12.0f;
constexpr float kHomeTolerance = 6.0f;

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

glm::vec2 turned(const glm::vec2& v, float radians)
{
    // Headings grow from +z toward +x: turning by a is a rotation of (x, z).
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

} // namespace

bool KRFlyerSortie::begin(const Order& order, const Input& input)
{
    if (state != Idle) return false;
    m_order = order;
    m_order.angle = std::clamp(order.angle, 20.0f, 70.0f);
    m_order.speed = std::clamp(order.speed, 1.0f, 6.0f);
    m_order.pace = std::clamp(order.pace, 0.5f, 6.0f);
    m_order.height = std::max(order.height, 0.0f);
    m_order.room = std::max(order.room, 16.0f);
    m_order.carryHeight = std::max(order.carryHeight, 0.0f);
    m_order.carryClimb = std::max(order.carryClimb, 1.0f);
    m_order.carryPace = std::clamp(order.carryPace, 0.1f, 3.0f);
    m_order.carrySeconds = std::max(order.carrySeconds, 0.5f);
    m_order.breakSide = static_cast<std::int8_t>(std::clamp<int>(order.breakSide, -1, 1));
    startHeight = input.flyer.y;
    closest = 1.0e9f;
    struck = false;
    released = false;
    stateTime = input.now;
    m_previous = input.flyer;
    state = RunOut;
    return true;
}

void KRFlyerSortie::startCarry(double since, float top)
{
    state = Carry;
    stateTime = since;
    carryTop = top;
}

void KRFlyerSortie::abort()
{
    state = Idle;
    released = false;
}

void KRFlyerSortie::enter(std::uint8_t next, double now)
{
    state = next;
    stateTime = now;
    released = false;
}

void KRFlyerSortie::enterBreak(const Input& input)
{
    enter(Break, input.now);
    m_breakHeading = input.look;
}

KRFlyerSortie::Output KRFlyerSortie::step(const Input& input)
{
    Output out;
    const float r = glm::length(flat(input.target) - flat(input.flyer));
    const float level = input.target.y + m_order.height;
    if (state == RunOut) runOut(input, r, level, out);
    if (state == Dive) dive(input, r, level, out);
    if (state == Carry) carry(input, out);
    if (state == Break) breakAway(input, out);
    out.state = state;
    m_previous = input.flyer;
    return out;
}

void KRFlyerSortie::runOut(const Input& input, float r, float level, Output& out)
{
    if (!input.targetValid) {
        enterBreak(input);
        return;
    }
    const float slopeRun = std::max(input.flyer.y - level, 0.0f) / std::tan(m_order.angle * kDegree);
    if (r >= m_order.room + slopeRun + kRunOutMargin || input.now - stateTime > kRunOutSeconds) {
        enter(Dive, input.now);
        return;
    }
    const glm::vec2 away = r > 1.0f ? (flat(input.flyer) - flat(input.target)) / r : input.look;
    out.steer = flat(input.flyer) + 256.0f * away;
    out.targetHeight = startHeight;
    out.climbRate = out.sinkRate = input.cruiseSpeed;
    out.speedMultiple = m_order.pace;
}

void KRFlyerSortie::dive(const Input& input, float r, float level, Output& out)
{
    closest = std::min(closest, r);
    const glm::vec2 toTarget = flat(input.target) - flat(input.flyer);
    const bool passed = r > 1.0f && glm::dot(toTarget, input.look) < 0.0f;
    if (!input.targetValid || (passed && closest <= m_order.room) || input.now - stateTime > kDiveSeconds) {
        enterBreak(input);
        return;
    }
    const float slope = std::tan(m_order.angle * kDegree);
    const float onSlope = level + std::max(r - m_order.room, 0.0f) * slope;
    out.targetHeight = std::min(onSlope, startHeight);
    if (onSlope < startHeight - 1.0f) {
        out.speedMultiple = r > m_order.room ? m_order.speed * std::cos(m_order.angle * kDegree) : m_order.speed;
    } else {
        out.speedMultiple = m_order.pace;
    }
    out.climbRate = input.cruiseSpeed * m_order.speed;
    out.sinkRate = input.cruiseSpeed * m_order.speed * kSinkShare;
    out.steer = r > 16.0f ? flat(input.target) : flat(input.flyer) + 64.0f * input.look;
    if (!struck && std::fabs(input.flyer.y - level) <= kStrikeHeight && passesThrough(input)) {
        struck = true;
        out.strike = true;
    }
}

bool KRFlyerSortie::passesThrough(const Input& input) const
{
    const glm::vec3 segment = input.flyer - m_previous;
    const float lengthSq = glm::dot(segment, segment);
    const float t = lengthSq > 0.0f ? std::clamp(glm::dot(input.target - m_previous, segment) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return glm::length(input.target - (m_previous + t * segment)) <= kStrikeReach;
}

void KRFlyerSortie::carry(const Input& input, Output& out)
{
    if (released || input.flyer.y >= carryTop - 1.0f || input.now - stateTime >= m_order.carrySeconds ||
        !input.targetValid) {
        out.release = true;
        enterBreak(input);
        return;
    }
    const bool farFromHome = glm::length(input.returnPoint - flat(input.flyer)) > 64.0f;
    out.steer = farFromHome ? input.returnPoint : flat(input.flyer) + 128.0f * input.look;
    out.targetHeight = carryTop;
    out.climbRate = m_order.carryClimb;
    out.sinkRate = 0.0f;
    out.speedMultiple = m_order.carryPace;
}

void KRFlyerSortie::breakAway(const Input& input, Output& out)
{
    if (std::fabs(input.flyer.y - input.homeHeight) <= kHomeTolerance || input.now - stateTime > kBreakSeconds) {
        state = Idle;
        return;
    }
    const bool turning = input.now - stateTime < kBreakTurnSeconds;
    out.steer = turning ? flat(input.flyer) + 256.0f * turned(m_breakHeading, m_order.breakSide * kBreakTurn)
                        : input.returnPoint;
    out.targetHeight = input.homeHeight;
    out.climbRate = out.sinkRate = 0.9f * input.cruiseSpeed;
    out.speedMultiple = m_order.pace;
}
