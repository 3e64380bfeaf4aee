// Switches a developer sets in the environment to force what the renderer draws: a lightning flash
// held at a level ("KR_FORCE_LIGHTNING") and no underwater post-processing ("KR_NO_UNDERWATER_POST").
// They are read through one lookup that tests replace.
#pragma once
#include <functional>
#include <optional>

class KRRenderOverrides {
public:
    using Lookup = std::function<const char*(const char* name)>;

    // The environment by default; an empty lookup restores it. Returns the previous lookup.
    static Lookup setLookup(Lookup lookup);

    // The forced flash level clamped to 0..1 (text that is no number reads 0), when the switch is set.
    static std::optional<float> forcedLightning();
    static bool underwaterPostDisabled();

private:
    static const char* value(const char* name);
};
