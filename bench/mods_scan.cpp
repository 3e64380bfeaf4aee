// Scanning and merging 200 mods, each with spawns, groups, weapons, licences and map metadata,
// against listing and parsing the same descriptors with nlohmann-json alone.
#include "config/KRGameConfiguration.h"
#include "mods/KRModLoader.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A user data folder of its own under the system's temporary folder, holding the mods.
struct ModsTree {
    fs::path root;
    fs::path mods;
    explicit ModsTree(int modCount) {
        root = fs::temp_directory_path() / ("tarvok-bench-mods-" + std::to_string(::getpid()));
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        mods = root / "Tarvok" / "mods";
        for (int m = 0; m < modCount; ++m) {
            const std::string name = "mod" + std::to_string(m);
            json spawns = json::array();
            // The group name is appended: g++ 12 at -O3 misreads "G" + std::to_string(…) as overlapping.
            for (int s = 0; s < 5; ++s)
                spawns.push_back({{"file", "@/models/c" + std::to_string(s) + ".car"}, {"huntable", {{"menuPrice", s}}},
                                  {"groups", {std::string("G").append(std::to_string(m % 7))}}});
            spawns.push_back({{"overrides", "mod0.mod_c0_0"}, {"huntable", {{"menuPrice", m}}}});
            const json descriptor = {
                {"name", name},
                {"spawnGroups", {{{"name", "G" + std::to_string(m)}}}},
                {"spawns", spawns},
                {"weapons", {{"Rifle", {{"file", "@/rifle.car"}, {"weaponSlot", 1 + m % 9}, {"projectiles", {{"damage", 50}}}}}}},
                {"licenses", {{{"id", "l"}, {"name", "Licence"}}}},
                {"maps", {{"AREA" + std::to_string(m), {{"price", m}, {"menu", m % 2 == 0}}}}}};
            fs::create_directories(mods / name);
            std::ofstream(mods / name / "mod.json") << descriptor.dump();
        }
    }
    ~ModsTree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void BM_ParseDescriptorsWithNlohmannJsonAlone(benchmark::State& state) {
    ModsTree tree(int(state.range(0)));
    for (auto _ : state) {
        std::size_t spawns = 0;
        for (const fs::directory_entry& mod : fs::directory_iterator(tree.mods)) {
            std::ifstream in(mod.path() / "mod.json");
            spawns += json::parse(in)["spawns"].size();
        }
        benchmark::DoNotOptimize(spawns);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScanAndMergeMods(benchmark::State& state) {
    ModsTree tree(int(state.range(0)));
    std::streambuf* console = std::cout.rdbuf(nullptr);
    for (auto _ : state) {
        KRModLoader loader;
        KRGameConfiguration config;
        config.basePath = "runtime/vkr/";
        loader.loadMods(config.basePath);
        loader.mergeIntoConfig(config);
        benchmark::DoNotOptimize(config.spawns.size());
    }
    std::cout.rdbuf(console);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ParseDescriptorsWithNlohmannJsonAlone)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAndMergeMods)->Arg(200)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_ScanAndMergeMods, BM_ParseDescriptorsWithNlohmannJsonAlone);
