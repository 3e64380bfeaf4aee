// Creating and unpacking a content bundle of many megabytes of assets: time and peak memory.
// The size in megabytes is the benchmark's argument (1024 by default; KR_BENCH_BUNDLE_MB changes it).
#include "mods/KRResourceBundle.h"
#include "mods/KRResourceManifest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFileMegabytes = 16;

std::int64_t bundleMegabytes() {
    const char* text = std::getenv("KR_BENCH_BUNDLE_MB");
    return text ? std::max<std::int64_t>(1, std::atoll(text)) : 1024;
}

// The process's peak resident memory in KiB (VmHWM), after resetting it when asked.
long peakResidentKiB(bool reset) {
    if (reset)
        std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

struct AssetTree {
    fs::path root;
    KRResourceManifest manifest;

    explicit AssetTree(std::int64_t megabytes) {
        root = fs::temp_directory_path() / ("tarvok-bench-bundle-" + std::to_string(::getpid()));
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        manifest.modsDirectory = root / "Tarvok" / "mods";
        const fs::path folder = manifest.modsDirectory / "big";
        fs::create_directories(folder);
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> block(kFileMegabytes * 1024 * 1024 / 8);
        for (std::int64_t file = 0; file * kFileMegabytes < megabytes; ++file) {
            for (auto& word : block)
                word = random();
            const fs::path path = folder / ("asset" + std::to_string(file) + ".png");
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                        std::streamsize(block.size() * 8));
            manifest.addPath(path, (root / "game").string());
        }
        manifest.deduplicate();
        manifest.fingerprintContents();
    }
    ~AssetTree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

void BM_CreateAndExtractBundle(benchmark::State& state) {
    AssetTree tree(state.range(0));
    std::streambuf* console = std::cout.rdbuf(nullptr);
    long createPeak = 0;
    long extractPeak = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(KRResourceBundle::getBundlePath(tree.manifest.bundleId), ignored);
        fs::remove_all(KRResourceBundle::getBundleContentPath(tree.manifest.bundleId), ignored);
        peakResidentKiB(true);
        const bool created = KRResourceBundle::createFromManifest(tree.manifest);
        createPeak = peakResidentKiB(false);
        peakResidentKiB(true);
        const bool extracted = KRResourceBundle::extract(tree.manifest.bundleId, &tree.manifest);
        extractPeak = peakResidentKiB(false);
        if (!created || !extracted)
            state.SkipWithError("the bundle could not be created or unpacked");
    }
    std::cout.rdbuf(console);
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
    state.counters["create_peak_MiB"] = double(createPeak) / 1024.0;
    state.counters["extract_peak_MiB"] = double(extractPeak) / 1024.0;
}

} // namespace

BENCHMARK(BM_CreateAndExtractBundle)->Arg(bundleMegabytes())->Iterations(1)->Unit(benchmark::kSecond);
