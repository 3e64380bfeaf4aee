// How far the wind has carried the cloud patterns: an offset in world units that grows every draw
// along the wind, at a rate set by the wind speed, with frame gaps capped so a stall does not jump.
#pragma once
#include <glm/vec2.hpp>

class KRCloudDrift {
public:
    // now: seconds on the process clock. The first call only fixes the heading (the wind direction
    // when it has one) and starts the clock; later calls move the offset.
    void advance(double now, const glm::vec2& windDirection, float windSpeed);

    const glm::vec2& offset() const { return m_offset; }
    // The direction the patterns are laid along: fixed after the first call.
    const glm::vec2& heading() const { return m_heading; }

private:
    glm::vec2 m_offset{0.0f};
    glm::vec2 m_heading{1.0f, 0.3f};
    double m_lastTime = -1.0;
};
