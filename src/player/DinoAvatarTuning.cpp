#include "player/DinoAvatarTuning.h"

#include "config/core/KRConfigSection.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <random>

namespace {

std::optional<KRConfigSection> sectionOf(const nlohmann::json& args, const char* key)
{
    return KRConfigSection::find(args, key, key);
}

void readClips(const nlohmann::json& args, DinoAvatarTuning& tuning)
{
    const std::optional<KRConfigSection> clips = sectionOf(args, "animations");
    if (!clips) return;
    clips->read("WALK", tuning.walkClip);
    tuning.runClip = clips->value("RUN", tuning.walkClip);
    clips->read("SWIM", tuning.swimClip);
    clips->read("DIE", tuning.dieClip);
}

void readFlightClips(const nlohmann::json& args, FlightTuning& flight)
{
    if (const std::optional<KRConfigSection> clips = sectionOf(args, "animations")) {
        clips->read("FLY", flight.flyAnimation);
        clips->read("GLIDE", flight.glideAnimation);
        clips->read("FALL", flight.fallAnimation);
        clips->read("DIVE", flight.diveAnimation);
    }
    const KRConfigSection top(args, "");
    top.read("flyUpAnim", flight.flyAnimation);
    top.read("flyDownAnim", flight.glideAnimation);
    top.read("fallAnim", flight.fallAnimation);
    top.read("diveAnim", flight.diveAnimation);
}

void readFlightNumbers(const nlohmann::json& args, FlightTuning& flight)
{
    const KRConfigSection top(args, "");
    top.read("cruisingAltitude", flight.cruisingAltitude);
    top.read("altitudeUpperThreshold", flight.altitudeUpperThreshold);
    top.read("altitudeLowerThreshold", flight.altitudeLowerThreshold);
    top.read("minAltitude", flight.minAltitude);
    top.read("flySpeedMultiplier", flight.flySpeedMultiplier);
    top.read("flyOscillationPeriod", flight.flyOscillationPeriod);
    // The character block gives the climb and dive figures; the top level overrides it.
    std::optional<KRConfigSection> sources[] = {sectionOf(args, "character"), top};
    for (const std::optional<KRConfigSection>& source : sources) {
        if (!source) continue;
        source->read("ascentRate", flight.ascentRate);
        source->read("descentRate", flight.descentRate);
        source->read("flyUpSpeed", flight.flyUpSpeed);
        source->read("flyDownSpeed", flight.flyDownSpeed);
    }
    flight.cruisingAltitude = std::max(flight.cruisingAltitude, flight.minAltitude);
}

void readWaterNeeds(const nlohmann::json& args, SwimTuning& swim)
{
    const std::optional<KRConfigSection> behavior = sectionOf(args, "behavior");
    if (!behavior) return;
    swim.waterMinDepth = behavior->value("waterMinDepth", 0.0f);
    behavior->read("wades", swim.wades);
    if (behavior->value("waterOnly", false) && swim.waterMinDepth <= 0.0f) swim.waterMinDepth = 1.0f;
}

// A rest clip naming a death clip would lay the creature dead at rest; the walk clip stands in.
void resolveRestClip(const nlohmann::json& args, DinoAvatarTuning& tuning)
{
    if (const std::optional<KRConfigSection> clips = sectionOf(args, "animations")) clips->read("REST", tuning.restClip);
    if (!tuning.restClip.empty() &&
        (tuning.restClip == tuning.dieClip || tuning.restClip.find("die") != std::string::npos)) {
        std::cout << "[Possess] " << tuning.name << " names death clip '" << tuning.restClip
                  << "' as its rest; ignoring it\n";
        tuning.restClip.clear();
    }
    tuning.hasRestClip = !tuning.restClip.empty() && tuning.restClip != tuning.walkClip;
    if (tuning.restClip.empty()) tuning.restClip = tuning.walkClip;
}

void readCharacter(const nlohmann::json& args, DinoAvatarTuning& tuning, const std::function<std::uint32_t()>& seed)
{
    const std::optional<KRConfigSection> character = sectionOf(args, "character");
    if (!character) return;
    character->read("walkSpeed", tuning.walkSpeed);
    character->read("runSpeed", tuning.runSpeed);
    character->read("swimHeightOffset", tuning.swimHeightOffset);
    if (character->has("scaleMin") && character->has("scaleMax")) {
        const float low = character->value("scaleMin", 1.0f);
        const float high = character->value("scaleMax", 1.0f);
        std::mt19937 generator(seed());
        tuning.scale = std::uniform_real_distribution<float>(low, high)(generator);
        tuning.nominalScale = (low + high) / 2.0f;
    } else {
        character->read("scale", tuning.scale);
        tuning.nominalScale = tuning.scale;
    }
}

DinoAvatarTuning readTuning(const nlohmann::json& args, const std::function<std::uint32_t()>& seed)
{
    DinoAvatarTuning tuning;
    const KRConfigSection top(args, "");
    top.read("name", tuning.name);
    top.read("behaviorType", tuning.behaviorType);
    readClips(args, tuning);
    readFlightClips(args, tuning.flight);
    tuning.flight.deathAnimation = tuning.dieClip;
    tuning.flight.perch = locomotion::PerchTuning::fromArgs(args);
    // The swim speeds are taken before the character block can change the walk and run speeds.
    tuning.swim.cruiseSpeed = tuning.walkSpeed;
    tuning.swim.sprintSpeed = tuning.runSpeed;
    tuning.swim.swimAnimation = tuning.swimClip;
    readWaterNeeds(args, tuning.swim);
    readFlightNumbers(args, tuning.flight);
    resolveRestClip(args, tuning);
    readCharacter(args, tuning, seed);
    tuning.swim.swimHeightOffset = tuning.swimHeightOffset;
    tuning.swim.walkAnimation = tuning.walkClip;
    tuning.swim.runAnimation = tuning.runClip;
    tuning.swim.restAnimation = tuning.restClip;
    tuning.swim.deathAnimation = tuning.dieClip;
    return tuning;
}

// Arguments that are not an object read as an empty one.
const nlohmann::json& objectOf(const nlohmann::json& args)
{
    static const nlohmann::json empty = nlohmann::json::object();
    return args.is_object() ? args : empty;
}

} // namespace

DinoAvatarTuning DinoAvatarTuning::fromSpawnArgs(const nlohmann::json& args)
{
    return readTuning(objectOf(args), [] { return std::random_device("/dev/urandom")(); });
}

DinoAvatarTuning DinoAvatarTuning::fromSpawnArgs(const nlohmann::json& args, std::uint32_t scaleSeed)
{
    return readTuning(objectOf(args), [scaleSeed] { return scaleSeed; });
}

locomotion::Kind DinoAvatarTuning::locomotionKind() const
{
    if (behaviorType == "FLYING_AMBIENT") return locomotion::Kind::Flight;
    if (swim.wades) return locomotion::Kind::Ground;
    if (behaviorType == "WATER_AMBIENT" || swim.waterMinDepth > 0.0f) return locomotion::Kind::Swim;
    return locomotion::Kind::Ground;
}
