#include "ai/KRShotPanic.h"

#include <cmath>

namespace {

constexpr float kOwnPlace = 1e-4f;
constexpr float kBeyondRightAngle = -4.371139e-8f;

} // namespace

void KRShotPanic::heard(double now, float dx, float dz)
{
    const float length = std::hypot(dx, dz);
    if (length <= kOwnPlace) return;
    entries[static_cast<std::size_t>(index)] = {now, dx / length, dz / length};
    index = (index + 1) % static_cast<int>(entries.size());
    if (count < static_cast<int>(entries.size())) ++count;
    if (panicked && now - lastShot > kWindowSeconds) panicked = false;
    lastShot = now;
    if (!panicked && fromSeveralSides(now)) panicked = true;
}

bool KRShotPanic::fromSeveralSides(double now) const
{
    if (count < static_cast<int>(entries.size())) return false;
    double oldest = now;
    for (const Shot& shot : entries) oldest = std::min(oldest, shot.time);
    if (now - oldest > kWindowSeconds) return false;
    for (std::size_t a = 0; a < entries.size(); ++a) {
        for (std::size_t b = a + 1; b < entries.size(); ++b) {
            if (entries[a].x * entries[b].x + entries[a].z * entries[b].z < kBeyondRightAngle) return true;
        }
    }
    return false;
}
