// Clip lookups on a shared model from 1 to 32 threads, once its synthesised clips are
// published (the path creature AI workers take every frame), against a bare map lookup of the
// same names handing out the same clips.
#include "legacy/assets/V2CarFile.h"
#include "player/core/KRLocomotionRecipe.h"
#include "player/core/KRStanceClipRecipe.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <sstream>

namespace {

V2CarFile& publishedModel()
{
    static krtest::TempDirectory folder;
    static krtest::ModelDeviceScope modelDevice;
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

const char* const kNames[] = {"WALK", "Hr_walk", "Crouch", "urn:index:2", "MISSING"};

// The clips the model finds for the names, keyed by name.
const std::map<std::string, std::shared_ptr<KRAnimation>>& clipsByName()
{
    static const auto clips = [] {
        std::map<std::string, std::shared_ptr<KRAnimation>> found;
        for (const char* name : kNames) {
            if (auto clip = publishedModel().findAnimation(name))
                found.emplace(name, std::move(clip));
        }
        return found;
    }();
    return clips;
}

void BM_MapLookup(benchmark::State& state)
{
    const auto& clips = clipsByName();
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        const auto found = clips.find(kNames[i++ % 5]);
        benchmark::DoNotOptimize(found != clips.end() ? found->second : nullptr);
    }
}
BENCHMARK(BM_MapLookup)->ThreadRange(1, 32)->UseRealTime();

void BM_FindAnimation(benchmark::State& state)
{
    V2CarFile& model = publishedModel();
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.findAnimation(kNames[i++ % 5]));
    }
}
BENCHMARK(BM_FindAnimation)->ThreadRange(1, 32)->UseRealTime();
KR_BENCH_RATIO(BM_FindAnimation, BM_MapLookup);

} // namespace
