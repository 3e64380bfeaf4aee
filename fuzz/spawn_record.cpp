// Builds a spawner from an arbitrary spawn record, as a mod gives it, and drives it without a map:
// the initial population, a few frames of updates, the fair spawn and the counting. A wrong type
// must refuse the spawner or fall back to a default, and no number may crash or hang the host.
#include "fuzz_support.h"

#include "ai/KRAISpawner.h"
#include "ai/KRClassicAIController.h"
#include "network/KRRemotePlayerController.h"
#include "ai/KRPackManager.h"

#include <cstddef>
#include <cstdint>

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
    KRAISpawner::CreatureList creatures;
    KRAISpawner::BodyList bodies;
    auto spawner = KRAISpawner::create(record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &bodies, nullptr,
                                       "fuzz", &creatures, 0);
    if (!spawner) {
        return 0;
    }
    (void)spawner->spawnInitial();
    for (double now = 0.0; now < 20000.0; now += 2500.0) {
        spawner->update(now);
    }
    (void)spawner->tryFairSpawn();
    (void)spawner->getActiveCount();
    (void)spawner->playerClearTiles();
    KRPackManager::instance().clear();
    return 0;
}
