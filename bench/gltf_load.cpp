// glTF loading: a 100,000-triangle GLB with 20 textures loaded into a model on the null device,
// against tinygltf alone parsing the file and decoding its images (target: at most 2x); and the
// morph texture of a 60-frame, 20,000-vertex creature animation made and uploaded on the null
// device, against packing the same deltas into half floats alone.
#include <benchmark/benchmark.h>

#include "rhi/KRRhiHalfFloat.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/GltfWriter.h"
#include "support/KRBenchRatioReporter.h"
#include "support/TempDirectory.h"
#include "world/KRGLTFModelLoader.h"
#include "world/KRGLTFMorphTexture.h"

#include <iostream>
#include <sstream>

namespace {

constexpr int kGridSide = 224; // quads per side: 2 x 224 x 224 = 100,352 triangles
constexpr int kTextures = 20;
constexpr int kMorphFrames = 60;
constexpr int kMorphVertices = 20000;

// Log lines go nowhere while a benchmark runs.
class QuietConsole {
public:
    QuietConsole() : m_saved(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(m_saved); }

private:
    std::ostringstream m_sink;
    std::streambuf* m_saved;
};

// A grid mesh of one primitive per material, each with its own 256 x 256 texture, as a GLB.
class LargeModel {
public:
    LargeModel()
    {
        krtest::GltfWriter writer;
        std::vector<tinygltf::Primitive> primitives;
        const int rowsPerPart = kGridSide / kTextures + 1;
        for (int part = 0; part < kTextures; ++part) {
            std::vector<std::uint8_t> pixels(256 * 256 * 4);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                pixels[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(part) * 13) % 251);
            }
            tinygltf::Material material;
            material.pbrMetallicRoughness.baseColorTexture.index = writer.addTexture(256, 256, pixels);
            const int first = part * rowsPerPart;
            const int last = std::min(first + rowsPerPart, kGridSide);
            if (first < last) {
                primitives.push_back(gridPart(writer, first, last, writer.addMaterial(material)));
            }
        }
        tinygltf::Node node;
        node.mesh = writer.addMesh(primitives);
        writer.setScene({writer.addNode(node)});
        writer.write(path(), true);
    }

    std::filesystem::path path() const { return m_folder / "large.glb"; }

private:
    static tinygltf::Primitive gridPart(krtest::GltfWriter& writer, int firstRow, int lastRow, int material)
    {
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<std::uint32_t> indices;
        for (int z = firstRow; z <= lastRow; ++z) {
            for (int x = 0; x <= kGridSide; ++x) {
                positions.insert(positions.end(), {float(x), 0.05f * float((x * 3 + z) % 7), float(z)});
                normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
            }
        }
        const auto at = [](int x, int row) { return std::uint32_t(row * (kGridSide + 1) + x); };
        for (int row = 0; row < lastRow - firstRow; ++row) {
            for (int x = 0; x < kGridSide; ++x) {
                indices.insert(indices.end(), {at(x, row), at(x, row + 1), at(x + 1, row + 1), at(x, row),
                                               at(x + 1, row + 1), at(x + 1, row)});
            }
        }
        tinygltf::Primitive primitive;
        primitive.attributes["POSITION"] = writer.addFloats(positions, TINYGLTF_TYPE_VEC3);
        primitive.attributes["NORMAL"] = writer.addFloats(normals, TINYGLTF_TYPE_VEC3);
        primitive.indices = writer.addIndices(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        primitive.material = material;
        return primitive;
    }

    krtest::TempDirectory m_folder;
};

const LargeModel& largeModel()
{
    static const LargeModel model;
    return model;
}

void BM_TinyGltfParseAndDecode(benchmark::State& state)
{
    const std::string path = largeModel().path().string();
    for (auto _ : state) {
        tinygltf::TinyGLTF reader;
        tinygltf::Model document;
        std::string error;
        std::string warning;
        if (!reader.LoadBinaryFromFile(&document, &error, &warning, path)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(document.images.data());
    }
}
BENCHMARK(BM_TinyGltfParseAndDecode)->Unit(benchmark::kMillisecond);

void BM_LoadLargeGlbOnNullDevice(benchmark::State& state)
{
    const std::filesystem::path path = largeModel().path();
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    const QuietConsole quiet;
    for (auto _ : state) {
        KRGLTFModelLoader loader(device);
        std::shared_ptr<KRGLTFModel> model = loader.load(path, 1.0f);
        if (!model) {
            state.SkipWithError("the large model did not load");
            return;
        }
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(BM_LoadLargeGlbOnNullDevice)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_LoadLargeGlbOnNullDevice, BM_TinyGltfParseAndDecode);

std::vector<KRGLTFMorphTarget> morphFrames()
{
    std::vector<KRGLTFMorphTarget> frames(kMorphFrames);
    for (int f = 0; f < kMorphFrames; ++f) {
        frames[std::size_t(f)].positionDeltas.resize(std::size_t(kMorphVertices) * 3);
        for (std::size_t i = 0; i < frames[std::size_t(f)].positionDeltas.size(); ++i) {
            frames[std::size_t(f)].positionDeltas[i] = 0.001f * float((i + std::size_t(f) * 31) % 997);
        }
    }
    return frames;
}

void BM_PackMorphDeltasAlone(benchmark::State& state)
{
    const std::vector<KRGLTFMorphTarget> frames = morphFrames();
    std::vector<std::uint16_t> halves(std::size_t(kMorphVertices) * 4);
    for (auto _ : state) {
        for (const KRGLTFMorphTarget& frame : frames) {
            KRRhiPackRGB32FToRGBA16F(frame.positionDeltas.data(), kMorphVertices, halves.data());
            benchmark::DoNotOptimize(halves.data());
        }
    }
}
BENCHMARK(BM_PackMorphDeltasAlone)->Unit(benchmark::kMillisecond);

void BM_UploadMorphTexture(benchmark::State& state)
{
    const std::vector<KRGLTFMorphTarget> frames = morphFrames();
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    const QuietConsole quiet;
    for (auto _ : state) {
        KRGLTFMorphTexture texture(device, "run");
        texture.upload(frames, kMorphVertices);
        benchmark::DoNotOptimize(texture.getPositionTexture());
    }
}
BENCHMARK(BM_UploadMorphTexture)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_UploadMorphTexture, BM_PackMorphDeltasAlone);

} // namespace
