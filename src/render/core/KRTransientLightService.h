// Short-lived flashes (muzzle flashes, sparks, lamp bursts) that fade out by age: at most 32 are
// held, oldest first, and each shines with its intensity times (1 - age / duration)². Main thread.
#pragma once
#include "render/core/KRLightSource.h"

#include <cstddef>
#include <deque>
#include <vector>

class KRTransientLightService {
public:
    static constexpr std::size_t kMaxFlashes = 32;

    // Ignored when the duration, intensity or range is 0 or less; a 33rd flash drops the oldest.
    void flash(const KRLightSource& light, float duration, double now);
    // Drops the flashes whose duration has run out.
    void update(double now);
    // Appends the flashes alive at now (started, not yet over), faded by age.
    void collect(double now, std::vector<KRLightSource>& lights) const;
    std::size_t size() const { return m_flashes.size(); }

private:
    struct Flash {
        KRLightSource light;
        double start = 0.0;
        float duration = 0.0f;
    };
    std::deque<Flash> m_flashes;
};
