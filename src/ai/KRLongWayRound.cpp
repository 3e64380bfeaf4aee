#include "ai/KRLongWayRound.h"

#include "ai/KRDetourField.h"

std::optional<glm::vec2> KRLongWayRound::step(double now, const KRDetourField* field, const glm::vec2& position)
{
    switch (state) {
    case IDLE:
        state = PROBING;
        since = now;
        return probe(now, field, position);
    case RESTING:
        if (now < restUntil) return std::nullopt;
        state = PROBING;
        since = now;
        return probe(now, field, position);
    case PROBING:
        return probe(now, field, position);
    default:
        return follow(now, field, position);
    }
}

void KRLongWayRound::settle()
{
    if (state != RESTING) state = IDLE;
}

std::optional<glm::vec2> KRLongWayRound::probe(double now, const KRDetourField* field, const glm::vec2& position)
{
    if (!field) {
        if (now - since > kProbeSeconds) return rest(now);
        return std::nullopt;
    }
    const std::int32_t cell = field->cellAt(position.x, position.y);
    const bool routedHere = cell >= 0 && std::size_t(cell) < field->directions.size() &&
                            field->directions[std::size_t(cell)] != KRDetourField::kUnreached;
    glm::vec2 direction{0.0f};
    if (!routedHere && !field->direction(position.x, position.y, direction, kLookAhead)) return rest(now);
    state = FOLLOWING;
    since = now;
    retryAt = now + kRetrySeconds;
    return follow(now, field, position);
}

std::optional<glm::vec2> KRLongWayRound::follow(double now, const KRDetourField* field, const glm::vec2& position)
{
    if (!field) {
        state = PROBING;
        since = now;
        return std::nullopt;
    }
    glm::vec2 direction{0.0f};
    if (field->direction(position.x, position.y, direction, kLookAhead)) return direction;
    return rest(now);
}

std::optional<glm::vec2> KRLongWayRound::rest(double now)
{
    state = RESTING;
    since = now;
    restUntil = now + kRestSeconds;
    return std::nullopt;
}
