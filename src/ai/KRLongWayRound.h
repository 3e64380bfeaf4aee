// A chasing creature's way round on the ground when no surface route starts where it stands: it
// probes the hunter's detour field, follows it while it answers, and rests a while when it does
// not, so that a creature without a way does not search every frame.
#pragma once
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

class KRDetourField;

class KRLongWayRound {
public:
    enum State : std::int32_t { IDLE = 0, PROBING = 1, FOLLOWING = 2, RESTING = 3 };
    static constexpr double kRestSeconds = 6.0;
    static constexpr double kProbeSeconds = 3.0;   // without a detour field, the probe rests after this
    static constexpr double kRetrySeconds = 1.0;
    static constexpr int kLookAhead = 3;

    std::int32_t state = IDLE;
    double since = 0.0;
    double restUntil = 0.0;
    double retryAt = 0.0;   // while following, when the nearest routed cell is searched again

    // The unit direction (x, z) to walk at `position` now, none to stand; field may be null.
    std::optional<glm::vec2> step(double now, const KRDetourField* field, const glm::vec2& position);
    // Back to IDLE unless a rest is running (a rest always runs to its end).
    void settle();
    // PROBING or FOLLOWING: the creature wants a detour field.
    bool wantsDetour() const { return state == PROBING || state == FOLLOWING; }

private:
    std::optional<glm::vec2> probe(double now, const KRDetourField* field, const glm::vec2& position);
    std::optional<glm::vec2> follow(double now, const KRDetourField* field, const glm::vec2& position);
    std::optional<glm::vec2> rest(double now);
};
