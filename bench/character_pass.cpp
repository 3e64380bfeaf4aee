// The character pass over 300 creatures and 8 hunters on the null render device, each body drawn
// through its model, against the same crowd standing beyond the draw distance; the same pass on the
// OpenGL device, with the GL calls it makes per character drawn; and the creature shadow map with
// its 32 casters. The budget counter is the share of an 11.1 ms frame. The OpenGL benchmark needs a
// display (run under xvfb-run); without one it reports an error.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/KRCharacterRenderPass.h"
#include "render/KRCreatureShadowService.h"
#include "rhi/ShaderProgram.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "world/core/KRGeometry.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <span>

namespace {

constexpr double frameBudgetSeconds = 0.0111;
constexpr int kCreatures = 300;
constexpr int kHunters = 8;
constexpr int kSurfaceSide = 64;   // small: the software rasteriser's pixel work stays out of the measure

using Pass = KRCharacterRenderPass;

class Silence {
public:
    Silence() : m_saved(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~Silence() { std::cout.rdbuf(m_saved); }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    std::ostringstream m_sink;
    std::streambuf* m_saved;
};

// The share of an 11.1 ms frame one iteration takes.
benchmark::Counter budgetShare(const benchmark::State& state)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) * frameBudgetSeconds,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A body drawn through its model with the pass's state, as a creature's is.
class DrawnBody final : public Pass::Creature {
public:
    DrawnBody(KRGeometry& model, glm::vec3 at) : m_model(model), m_at(at) {}
    KRGeometry* geometry() const override { return &m_model; }
    glm::vec3 position() const override { return m_at; }
    void worldBox(glm::vec3& minimum, glm::vec3& maximum) const override
    {
        minimum = m_at - glm::vec3(2.0f);
        maximum = m_at + glm::vec3(2.0f);
    }
    void prepareForRender(Transform&, const Camera&, double) override {}
    void render(const KRRhiFixedFunction* state) override { m_model.DrawRaw(*m_model.shader, 1, state); }
    void renderFur(const KRRhiFixedFunction*, float, bool) override {}
    void setRainIntensity(float) override {}
    void setUnderwaterState(float, const glm::vec3&, float, float) override {}
    bool isDead() const override { return false; }
    std::uint64_t id() const override { return 1; }
    std::optional<Pass::Glow> glow() const override { return std::nullopt; }
    glm::vec3 glowWorldPosition() const override { return m_at; }
    float configuredScale() const override { return 1.0f; }

private:
    KRGeometry& m_model;
    glm::vec3 m_at;
};

class FlatTerrain final : public Pass::Terrain {
public:
    void setupFogUniforms(ShaderProgram&, int, int, int) override {}
    float cloudShadowStrength() const override { return 0.0f; }
    void applyCloudExposure(ShaderProgram&) override {}
    float waterWaveAmpScaleAt(float, float) const override { return 0.0f; }
    float waterSwellScaleAt(float, float) const override { return 0.0f; }
    float visibilityMultiplier() const override { return 1.0f; }
    float windInfluence() const override { return 0.0f; }
    int timeOfDay() const override { return 0; }
    bool raySoftShadows() const override { return false; }
};

struct Crowd {
    KRRhiDevice& device;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::unique_ptr<V2MapFile> map;
    std::shared_ptr<KRGeometry> model;
    FlatTerrain terrain;
    Transform transform;
    Camera camera{glm::vec3(2048.0f, 40.0f, 2048.0f), 1.2f, 16.0f / 9.0f, 0.5f, 4000.0f};
    std::vector<std::unique_ptr<DrawnBody>> bodies;

    Crowd(float spread, KRRhiDevice& on) : device(on)
    {
        const Silence quiet;
        KRGeometry::setShaderDevice(&device);
        const std::string bytes = krtest::LegacyMapWriter(KRMapType::Small).bytes();
        map = std::make_unique<V2MapFile>(
            KRMapType::Small, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "AREA.MAP",
            resources, false);
        std::vector<Vertex> vertices(3);
        vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
        vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
        model = std::make_shared<KRGeometry>(vertices, std::vector<std::uint32_t>{0, 1, 2}, nullptr, "dinosaur");
        model->Update(Transform(), camera, 0.0, -1.0);
        camera.SetLookAt(glm::vec3(1.0f, 0.0f, 0.0f));
        for (int i = 0; i < kCreatures + kHunters; ++i) {
            const float across = static_cast<float>(i % 20) - 10.0f;
            const float ahead = 20.0f + static_cast<float>(i / 20) * spread;
            const glm::vec3 at = camera.position + glm::vec3(ahead, 0.0f, across * 4.0f);
            bodies.push_back(std::make_unique<DrawnBody>(*model, at));
        }
    }
    ~Crowd()
    {
        bodies.clear();
        model.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    Pass pass()
    {
        Pass::Dependencies deps;
        deps.device = &device;
        deps.terrain = [this] { return &terrain; };
        deps.map = [this] { return map.get(); };
        deps.resources = [this] { return resources.get(); };
        deps.player = [this] {
            const glm::ivec2 tile(camera.position.x / 16.0f, camera.position.z / 16.0f);
            return std::make_optional(std::make_pair(tile, false));
        };
        deps.creatures = [this] {
            std::vector<Pass::Creature*> list;
            for (int i = 0; i < kCreatures; ++i) list.push_back(bodies[static_cast<std::size_t>(i)].get());
            return list;
        };
        deps.hunters = [this] {
            std::vector<Pass::Hunter> list;
            for (int i = kCreatures; i < kCreatures + kHunters; ++i) {
                list.push_back({static_cast<std::uint8_t>(i - kCreatures), bodies[static_cast<std::size_t>(i)].get()});
            }
            return list;
        };
        deps.transform = &transform;
        return Pass(std::move(deps));
    }
};

void BM_CharacterPass(benchmark::State& state)
{
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    Crowd crowd(20.0f, device);
    Pass pass = crowd.pass();
    for (auto _ : state) {
        pass.run({&crowd.camera});
    }
    state.counters["characters"] = kCreatures + kHunters;
    state.counters["frameBudgetShare"] = budgetShare(state);
}

// The same crowd beyond 128 tiles: the pass only measures and skips the creatures.
void BM_CharacterPassCrowdFarAway(benchmark::State& state)
{
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    Crowd crowd(200.0f, device);
    for (auto& body : crowd.bodies) {
        body = std::make_unique<DrawnBody>(*crowd.model, body->position() + glm::vec3(2100.0f, 0.0f, 0.0f));
    }
    Pass pass = crowd.pass();
    for (auto _ : state) {
        pass.run({&crowd.camera});
    }
}

// The same crowd drawn into a window of the OpenGL device, one pass a frame, waiting for the GPU.
void BM_CharacterPassOpenGL(benchmark::State& state)
{
    const Silence quiet;
    KRBenchGLDevice gl(state, kSurfaceSide);
    if (!gl.device()) return;
    Crowd crowd(20.0f, *gl.device());
    Pass pass = crowd.pass();
    const auto frame = [&] {
        KRRhiPassDesc target;
        target.color[0].load = KRRhiLoadClear;
        target.depth.load = KRRhiLoadClear;
        gl.device()->cmd().beginPass(target);
        pass.run({&crowd.camera});
        gl.device()->cmd().endPass();
        gl.device()->waitIdle();
    };
    frame(); // warm the caches
    const std::uint64_t callsBefore = KRGLCallCounter::total();
    for (auto _ : state) {
        frame();
    }
    const double draws = static_cast<double>(state.iterations()) * (kCreatures + kHunters);
    state.counters["glCallsPerDraw"] = static_cast<double>(KRGLCallCounter::total() - callsBefore) / draws;
    state.counters["frameBudgetShare"] = budgetShare(state);
}

void BM_CreatureShadowMap32Casters(benchmark::State& state)
{
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    Crowd crowd(20.0f, device);
    const Silence quiet;
    ShaderProgram depth(crowd.device, "shaders/model_depth.vs", "shaders/model_depth.fs", "", "");
    KRCreatureShadowService shadows;
    shadows.initialize(crowd.device, 4096);
    shadows.casterProgram = &depth;
    for (auto _ : state) {
        shadows.clearCasters();
        shadows.setShadowRegion(crowd.camera.position, 384.0f);
        for (int i = 0; i < 32; ++i) {
            const glm::vec3 at = crowd.bodies[static_cast<std::size_t>(i)]->position();
            const Transform placed(at, glm::vec3(0.0f), glm::vec3(1.0f));
            shadows.addCaster(crowd.model.get(), placed, 16.0f, i < 4, true);
        }
        shadows.renderShadowMap();
    }
    state.counters["frameBudgetShare"] = budgetShare(state);
}

} // namespace

BENCHMARK(BM_CharacterPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharacterPassCrowdFarAway)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharacterPassOpenGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreatureShadowMap32Casters)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_CharacterPass, BM_CharacterPassCrowdFarAway);
KR_BENCH_RATIO_CPU(BM_CharacterPassOpenGL, BM_CharacterPass);
