// Creating and unpacking a content bundle of many megabytes of assets (time and peak memory),
// against writing and reading the same files with libzip directly. The size in megabytes is the
// benchmarks' argument (128 by default; KR_BENCH_BUNDLE_MB=1024 measures a gigabyte).
#include "mods/KRResourceBundle.h"
#include "mods/KRResourceManifest.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFileMegabytes = 16;

std::int64_t bundleMegabytes() {
    const char* text = std::getenv("KR_BENCH_BUNDLE_MB");
    return text ? std::max<std::int64_t>(1, std::atoll(text)) : 128;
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

// Adds every bundled file to a new archive, compressed as the bundle compresses them.
bool plainZipWrite(const KRResourceManifest& manifest, const fs::path& archivePath) {
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const ManifestEntry& entry : manifest.bundledEntries()) {
        zip_source_t* source = zip_source_file(archive, entry.absolutePath.c_str(), 0, -1);
        const zip_int64_t index = zip_file_add(archive, entry.path.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    return zip_close(archive) == 0;
}

// Streams every entry of the archive into a file of its own in the folder.
bool plainZipRead(const fs::path& archivePath, const fs::path& folder) {
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    fs::create_directories(folder);
    std::vector<char> block(256 * 1024);
    bool ok = true;
    for (zip_int64_t index = 0; ok && index < zip_get_num_entries(archive, 0); ++index) {
        zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(index), 0);
        std::FILE* out = std::fopen((folder / std::to_string(index)).c_str(), "wb");
        zip_int64_t count = 0;
        while (entry && out && (count = zip_fread(entry, block.data(), block.size())) > 0)
            std::fwrite(block.data(), 1, std::size_t(count), out);
        ok = entry && out && count == 0;
        if (out)
            std::fclose(out);
        if (entry)
            zip_fclose(entry);
    }
    zip_close(archive);
    return ok;
}

void BM_PlainLibzipWriteAndRead(benchmark::State& state) {
    AssetTree tree(state.range(0));
    const fs::path archivePath = tree.root / "plain.zip";
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove_all(tree.root / "plain", ignored);
        if (!plainZipWrite(tree.manifest, archivePath) || !plainZipRead(archivePath, tree.root / "plain"))
            state.SkipWithError("libzip could not write or read the archive");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}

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

BENCHMARK(BM_PlainLibzipWriteAndRead)->Arg(bundleMegabytes())->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CreateAndExtractBundle)->Arg(bundleMegabytes())->Iterations(1)->Unit(benchmark::kSecond);
KR_BENCH_RATIO(BM_CreateAndExtractBundle, BM_PlainLibzipWriteAndRead);
