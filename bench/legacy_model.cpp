// Clip lookups on a shared model from 1 to 32 threads, once its synthesised clips are
// published (the path creature AI workers take every frame).
#include "legacy/assets/V2CarFile.h"
#include "player/core/KRLocomotionRecipe.h"
#include "player/core/KRStanceClipRecipe.h"
#include "support/LegacyCarWriter.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

namespace {

V2CarFile& publishedModel()
{
    static krtest::TempDirectory folder;
    static std::unique_ptr<V2CarFile> model = [] {
        const auto path = krtest::LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR");
        std::ostringstream sink;
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        auto loaded = std::make_unique<V2CarFile>(path.string());
        KRLocomotionRecipe locomotion;
        locomotion.enabled = true;
        locomotion.idle = "Hr_idle";
        locomotion.walk = "Hr_walk";
        loaded->ensureLocomotionClips(locomotion);
        KRStanceClipRecipe stance;
        stance.base = "IDLE";
        stance.crouch = "Crouch";
        stance.stand = "Stand";
        loaded->ensureStanceClips(stance);
        std::cout.rdbuf(saved);
        return loaded;
    }();
    return *model;
}

void BM_FindAnimation(benchmark::State& state)
{
    V2CarFile& model = publishedModel();
    const char* names[] = {"WALK", "Hr_walk", "Crouch", "urn:index:2", "MISSING"};
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.findAnimation(names[i++ % 5]));
    }
}
BENCHMARK(BM_FindAnimation)->ThreadRange(1, 32)->UseRealTime();

} // namespace
