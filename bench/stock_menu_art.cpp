// Choosing a session's stock menu art among 200 mods and two content providers: the time of one
// choice and the file-status calls it makes, against listing the same mod folders once.
#include "mods/core/ConfigSelectionOverride.h"
#include "platform/shell/KRStockMenuArt.h"
#include "resources/KRCanonicalContent.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<long> g_statCalls{0};

using StatFunction = int (*)(const char*, struct stat*);

StatFunction next(const char* name) { return reinterpret_cast<StatFunction>(dlsym(RTLD_NEXT, name)); }

} // namespace

// The file-status calls of the standard library, counted on their way to the C library.
extern "C" int stat(const char* path, struct stat* buffer)
{
    static const StatFunction real = next("stat");
    ++g_statCalls;
    return real(path, buffer);
}

extern "C" int lstat(const char* path, struct stat* buffer)
{
    static const StatFunction real = next("lstat");
    ++g_statCalls;
    return real(path, buffer);
}

namespace {

// A base folder with two providers and a user data folder of 200 mods; every fourth mod has its
// own MENU folder, and the played map is in the last mod.
struct ArtTree {
    fs::path root = fs::temp_directory_path() / ("tarvok-bench-art-" + std::to_string(::getpid()));
    fs::path mods = root / "data" / "Tarvok" / "mods";
    fs::path map;
    std::vector<ConfigSelectionUI> selections;

    explicit ArtTree(int modCount)
    {
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        for (const char* provider : {"stock1", "stock2"}) {
            write(root / "game/canonical" / provider / "manifest.json", std::string("{\"modId\": \"") + provider + "\"}");
            write(mods / provider / "MENU/TROPHY_G.TGA");
        }
        for (int m = 0; m < modCount; ++m) {
            const fs::path mod = mods / ("mod" + std::to_string(m));
            write(mod / "mod.json");
            if (m % 4 == 0) {
                write(mod / "Menu/trophy.tga");
            }
            ConfigSelectionUI entry;
            entry.modFolder = mod.filename().string();
            selections.push_back(entry);
        }
        map = mods / ("mod" + std::to_string(modCount - 1)) / "maps/AREA1.MAP";
        write(map);
        std::streambuf* console = std::cout.rdbuf(nullptr);
        KRCanonicalContent::instance().load(root / "game");
        std::cout.rdbuf(console);
    }
    ~ArtTree()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static void write(const fs::path& file, const std::string& text = "x")
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

void BM_ListModFolders(benchmark::State& state)
{
    ArtTree tree(int(state.range(0)));
    for (auto _ : state) {
        std::size_t entries = 0;
        for (const fs::directory_entry& mod : fs::directory_iterator(tree.mods)) {
            entries += mod.path().filename().string().size();
        }
        benchmark::DoNotOptimize(entries);
    }
}

void BM_StockMenuArtForSession(benchmark::State& state)
{
    ArtTree tree(int(state.range(0)));
    std::streambuf* console = std::cout.rdbuf(nullptr);
    long calls = 0;
    for (auto _ : state) {
        const long before = g_statCalls.load();
        const KRStockMenuArt art =
            KRStockMenuArt::forSession("all", tree.map, KRCanonicalContent::instance(), tree.selections);
        calls += g_statCalls.load() - before;
        benchmark::DoNotOptimize(art.awardCard.size());
    }
    std::cout.rdbuf(console);
    state.counters["stat_calls"] = benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_ListModFolders)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockMenuArtForSession)->Arg(200)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_StockMenuArtForSession, BM_ListModFolders);
