#include "render/core/KRStormSwitch.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

struct StormSwitchState {
    std::mutex guard;
    std::optional<bool> on;
};

StormSwitchState& stormSwitchState()
{
    static StormSwitchState state;
    return state;
}

} // namespace

bool krStormSwitchFrom(const char* value)
{
    return value != nullptr && std::strcmp(value, "insane") == 0;
}

bool krInsaneStorm()
{
    StormSwitchState& state = stormSwitchState();
    const std::lock_guard lock(state.guard);
    if (!state.on) {
        state.on = krStormSwitchFrom(std::getenv("KR_STORM"));
    }
    return *state.on;
}

void krResetStormSwitch()
{
    StormSwitchState& state = stormSwitchState();
    const std::lock_guard lock(state.guard);
    state.on.reset();
}
