// The day cycle shared by the players of a session: how many real minutes a day lasts and when
// the cycle began on the process clock. A guest adopts the host's clock and switches its hour when
// the adopted sun stands in another part of the day. A day of 0 minutes is a fixed hour.
#pragma once
#include "config/KRGameConfigurationRecords.h"
#include "render/core/KRTimeOfDay.h"

#include <glm/vec3.hpp>

#include <functional>

class KRDayClock {
public:
    // What the clock works on: the sun settings holding the cycle's base direction, the function
    // that applies an hour (and says whether the sun direction is set too), and a function run
    // after every adoption. Any of them may be empty.
    struct Dependencies {
        KRGameConfigurationRecords::SunConfig* sun = nullptr;
        std::function<void(TimeOfDay, bool)> applyPreset;
        std::function<void()> onAdopt;
    };

    // Sends the day clock to the session's guests (the session manager's day-clock send).
    using DayClockSend = std::function<void(float minutesPerDay, float secondsIn, const glm::vec3& sunDirection)>;

    // Takes over the dependencies, replacing what the clock held; an empty one leaves the clock's
    // copy empty.
    void bind(Dependencies dependencies);
    // Follows the host: a positive day length restarts the cycle `elapsedSeconds` before `now`,
    // takes the direction as the base (when longer than 0.001) and applies the hour the sun stands
    // in when it differs from `current`; a day length of 0 stops the cycle and re-applies `current`
    // with its direction.
    void adopt(float minutesPerDay, float elapsedSeconds, const glm::vec3& direction, double now, TimeOfDay current);
    // Sends the cycle length, the seconds since the cycle began (0 without a cycle) and the base
    // sun direction ((0, 0, 0) without sun settings), and marks the clock announced.
    void announce(const DayClockSend& send, double now);

    // Read by the sky pass through a pointer: keep it the first member.
    float minutesPerDay = 0.0f;
    double cycleStart = -1.0;
    bool announced = false;

    bool boundToSun() const { return m_sun != nullptr; }

private:
    void adoptCycle(const glm::vec3& direction, double now, TimeOfDay current);

    KRGameConfigurationRecords::SunConfig* m_sun = nullptr;
    std::function<void(TimeOfDay, bool)> m_applyPreset;
    std::function<void()> m_onAdopt;
};
