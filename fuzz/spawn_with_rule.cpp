// Reads an arbitrary spawn entry's "spawnWith" block, as a mod gives it, into an attendant rule and
// drives the attendant scan with it over a few made-up creatures: a wrong type must refuse the rule
// or fall back to a default, and no count, radius or host text may crash or hang the host.
#include "fuzz_support.h"

#include "ai/KRSpawnAttendants.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json spawn = krfuzz::parseJson(data, size);
    if (spawn.is_discarded()) {
        return 0;
    }
    std::string error;
    auto rule = KRSpawnAttendants::parseRule(spawn, "fuzz.Guard", "Guard", &error);
    if (!rule) {
        return 0;
    }
    std::vector<KRSpawnAttendants::Creature> creatures;
    for (std::uint64_t id = 1; id <= 4; ++id) {
        creatures.push_back({id, &rule->host, {static_cast<float>(id) * 100.0f, 0.0f, 0.0f}, id == 4});
    }
    std::uint64_t nextId = 100;
    KRSpawnAttendants attendants({[&](std::vector<KRSpawnAttendants::Creature>& out) { out = creatures; },
                                  [&](const KRSpawnAttendants::Rule&, const KRSpawnAttendants::Creature&) { return nextId++; },
                                  [](std::uint64_t) {}, 16.0f});
    rule->spawnIndex = 0;
    attendants.addRule(*rule);
    for (double now = 0.0; now < 2000.0; now += 250.0) {
        attendants.update(now, {{0.0f, 0.0f, 0.0f}});
    }
    (void)attendants.standing();
    return 0;
}
