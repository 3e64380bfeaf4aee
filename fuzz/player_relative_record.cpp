// Builds a player-relative spawner from an arbitrary spawn record, as a mod gives it, lays out its
// anchors for the record's own targetCount and seeds them over a small map that accepts every
// tile, then plans a few times around a player. No count, radius, herd size or cover value may
// crash, hang or seed more herd sites than the map has tiles.
#include "fuzz_support.h"

#include "ai/KRAIPlayerRelativeSpawner.h"
#include "ai/KRAmbientAnchors.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    KRPackManager::instance().setRandomSource([] { return 0.25; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json record = krfuzz::parseJson(data, size);
    if (record.is_discarded()) {
        return 0;
    }
    KRAIPlayerRelativeSpawner::CreatureList creatures;
    std::unique_ptr<KRAIPlayerRelativeSpawner> made;
    try {
        made = std::make_unique<KRAIPlayerRelativeSpawner>(record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                           "fuzz", &creatures, -1);
    } catch (const std::exception&) {
        return 0;   // a key of the wrong type: the spawn controller reports the entry as not spawned
    }
    KRAIPlayerRelativeSpawner& spawner = *made;
    double count = spawner.targetCount;
    if (const auto block = record.is_object() ? record.find("playerRelativeSpawner") : record.end();
        block != record.end() && block->is_object() && block->contains("count") && (*block)["count"].is_number()) {
        count = (*block)["count"].get<double>();
    }
    spawner.configureAnchors(count, 7, {});
    KRAmbientAnchors::Params params = spawner.ambientAnchors()->params();
    params.mapWidth = params.mapHeight = 48;
    params.regionSize = 16.0f;
    KRAmbientAnchors anchors(params, [](const glm::vec2&) { return true; });
    anchors.seedAll();
    if (anchors.anchors().size() > 48u * 48u + 48u * 48u / 4u) {
        std::abort();   // more sites than tiles (beyond a Poisson draw's spread)
    }
    for (double now = 0.0; now < 4.0; now += 0.5) {
        const KRAmbientAnchors::Plan plan = anchors.plan(now, {{24.0f, 24.0f}}, {}, {});
        for (const std::int32_t i : plan.wake) anchors.markAwake(i);
    }
    KRPackManager::instance().clear();
    return 0;
}
