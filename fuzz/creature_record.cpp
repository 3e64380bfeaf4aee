// Builds creatures from arbitrary JSON: the record loader with a small model's clip test and a
// fixed draw, then every time of day in turn, the perch idles, the kill choice and the blood
// fountain of what it loaded. A wrong type must come back as an error, never as an exception or
// a crash.
#include "fuzz_support.h"

#include "ai/KRAIDebugWindow.h"
#include "ai/KRCreatureDanger.h"
#include "ai/KRCreatureRecordLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json record = krfuzz::parseJson(data, size);
    if (record.is_discarded()) {
        return 0;
    }
    KRCreatureRecordLoader::Context context;
    context.modelName = "fuzz-model";
    context.modelHasClip = [](const std::string& clip) { return clip.size() % 2 == 0; };
    context.uniform = [] { return 0.5f; };
    (void)creatureIsDangerous(record);
    KRCreatureRecordLoader::Result result = KRCreatureRecordLoader::load(record, context);
    KRAIDebugWindow::cleanup();
    if (!result.record) {
        return 0;
    }
    KRCreatureRecord& creature = *result.record;
    for (const auto [night, dawn] : {std::pair{true, false}, std::pair{false, false}, std::pair{false, true}}) {
        creature.config.isNight = night;
        creature.config.isDawn = dawn;
        creature.timeOfDay.apply(creature.config, creature.chaseMaxDistExplicit);
    }
    const ClassicAIConfig& config = creature.config;
    for (const auto surface : {locomotion::PerchSurface::Ground, locomotion::PerchSurface::Water}) {
        locomotion::IdlePlayback playback{-1, 0, 0};
        config.perch.startIdle(surface, playback, [] { return 0.99f; }, true);
        (void)config.perch.idleClip(surface, playback);
    }
    (void)KRKillType::pick(config.killTypes, 0.5f);
    (void)config.holdFountain.dropletsPerSecond(1.0f);
    return 0;
}
