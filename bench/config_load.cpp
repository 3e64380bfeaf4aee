// Loading a large config.json (500 spawns and 100 weapons), against parsing the same file with
// nlohmann-json alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "config/KRGameConfiguration.h"
#include "support/KRBenchRatioReporter.h"

namespace {

using nlohmann::json;

json largeDocument()
{
    json document = KRGameConfiguration().toJson();
    document["basePath"] = "runtime/vkr/";
    for (int i = 0; i < 500; ++i)
        document["spawns"].push_back({{"file", "game/models/CREATURE" + std::to_string(i % 20) + ".CAR"},
                                      {"id", "CANONICAL.creature" + std::to_string(i)},
                                      {"groups", {"v2", "herbivores"}},
                                      {"position", {i, 0, i * 2}}});
    for (int i = 0; i < 100; ++i)
        document["weapons"]["Weapon" + std::to_string(i)] = {
            {"file", "game/weapons/W" + std::to_string(i) + ".CAR"},
            {"weaponSlot", 1 + i % 9},
            {"rounds", 5 + i},
            {"animations", {{"draw", "draw"}, {"fire", "fire"}, {"reload", "reload"}}},
            {"projectiles", {{"damage", 40 + i}, {"muzzleVelocity", 700}, {"spread", 4}, {"numProjectiles", 1}}},
            {"zoom", {{"enabled", true}, {"scopeZoomLevels", {2, 4, 8}}}},
            {"tracer", {{"enabled", true}, {"color", {1, 0.5, 0.2}}}},
            {"sounds", {{"fire", "game/audio/shot" + std::to_string(i) + ".wav"}}}};
    return document;
}

// The document written to a file of its own for the life of the program.
struct LargeConfigFile {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tarvok-bench-config-" + std::to_string(::getpid()) + ".json")).string();
    LargeConfigFile() { std::ofstream(path) << largeDocument().dump(2); }
    ~LargeConfigFile() { std::filesystem::remove(path); }
};

const std::string& largeConfigPath()
{
    static const LargeConfigFile file;
    return file.path;
}

void BM_ParseWithNlohmannJsonAlone(benchmark::State& state)
{
    const std::string& path = largeConfigPath();
    for (auto _ : state) {
        std::ifstream in(path);
        benchmark::DoNotOptimize(json::parse(in));
    }
}
BENCHMARK(BM_ParseWithNlohmannJsonAlone)->Unit(benchmark::kMillisecond);

void BM_LoadLargeConfig(benchmark::State& state)
{
    const std::string& path = largeConfigPath();
    std::ostringstream silence;
    std::streambuf* previous = std::cout.rdbuf(silence.rdbuf());
    for (auto _ : state) {
        KRGameConfiguration config;
        benchmark::DoNotOptimize(config.load(path));
        silence.str(std::string());
    }
    std::cout.rdbuf(previous);
}
BENCHMARK(BM_LoadLargeConfig)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_LoadLargeConfig, BM_ParseWithNlohmannJsonAlone);

} // namespace
