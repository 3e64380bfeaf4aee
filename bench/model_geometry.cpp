// Model geometry: loading a 5,000-face legacy model into its geometry record (against copying the
// records it holds), a ray test against ~3,000 posed triangles, Update of 300 models sharing one
// program with and without the shared-block skip, and 1,000 instanced model draws a frame on OpenGL
// against the same kind of GL calls made directly on the same context (the null device does no work,
// so it is no baseline). Reports GL calls per draw. The OpenGL benchmark needs a display (run under
// xvfb-run); without one it fails, and the program exits with 1.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "legacy/KRAnimation.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "rhi/ShaderProgram.h"
#include "rhi/gl/KRGLBuffer.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "rhi/gl/KRGLTexture.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRGeometry.h"

namespace {

constexpr int drawsPerFrame = 1000;
constexpr int surfaceSide = 16;

// A grid of quads in the x-z plane, two faces each, with the legacy records it came from.
struct LegacyGrid {
    std::vector<CarVertex> vertices;
    std::vector<CarFace> faces;

    explicit LegacyGrid(int side)
    {
        for (int z = 0; z <= side; ++z)
            for (int x = 0; x <= side; ++x) vertices.push_back({float(x), 0.1f * float((x * 7 + z * 3) % 5), float(z), 0, 0});
        const auto at = [side](int x, int z) { return z * (side + 1) + x; };
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
                for (const auto& corners : {std::array{at(x, z), at(x + 1, z), at(x + 1, z + 1)},
                                            std::array{at(x, z), at(x + 1, z + 1), at(x, z + 1)}}) {
                    CarFace face;
                    for (int k = 0; k < 3; ++k) {
                        face.v[k] = corners[k];
                        face.tu[k] = (corners[k] % (side + 1)) * 255 / side;
                        face.tv[k] = (corners[k] / (side + 1)) * 255 / side;
                    }
                    faces.push_back(face);
                }
    }

    std::shared_ptr<KRAnimation> clip() const
    {
        auto animation = std::make_shared<KRAnimation>("Walk", 10, 2, 200);
        std::vector<std::int16_t> frames;
        for (int f = 0; f < 2; ++f)
            for (const CarVertex& v : vertices)
                frames.insert(frames.end(), {std::int16_t(v.x * 8), std::int16_t((v.y + 0.5f * f) * 8), std::int16_t(v.z * 8)});
        animation->setAnimationData(std::move(frames), int(vertices.size()), faces, vertices);
        return animation;
    }
};

// Log lines (shader cache, ray test) go nowhere while a benchmark runs.
class QuietConsole {
public:
    QuietConsole() : m_saved(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(m_saved); }

private:
    std::ostringstream m_sink;
    std::streambuf* m_saved;
};

// The records a geometry holds at the least: its vertices and indices, copied.
void BM_CopyModelRecords(benchmark::State& state)
{
    const LegacyGrid grid(50); // 5,000 faces
    const IndexedMeshLoader loader(grid.vertices, grid.faces, nullptr);
    const std::vector<Vertex> vertices = loader.getVertices();
    const std::vector<std::uint32_t> indices = loader.getIndices();
    for (auto _ : state) {
        std::vector<Vertex> v = vertices;
        std::vector<std::uint32_t> i = indices;
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(i.data());
    }
}
BENCHMARK(BM_CopyModelRecords)->Unit(benchmark::kMicrosecond);

void BM_LoadModelGeometry(benchmark::State& state)
{
    QuietConsole quiet;
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRGeometry::setShaderDevice(&device);
    const LegacyGrid grid(50);
    const IndexedMeshLoader loader(grid.vertices, grid.faces, nullptr);
    const std::vector<Vertex> vertices = loader.getVertices();
    const std::vector<std::uint32_t> indices = loader.getIndices();
    for (auto _ : state) {
        KRGeometry model(vertices, indices, nullptr, "dinosaur");
        benchmark::DoNotOptimize(model.drawVertexBuffer);
    }
    KRGeometry::clearAllCaches();
    KRGeometry::setShaderDevice(nullptr);
}
BENCHMARK(BM_LoadModelGeometry)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_LoadModelGeometry, BM_CopyModelRecords);

// A ray through a bent and animated ~3,000-triangle model, as a shot is resolved.
void BM_PosedRayTest(benchmark::State& state)
{
    QuietConsole quiet;
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRGeometry::setShaderDevice(&device);
    const LegacyGrid grid(39); // 3,042 faces
    const IndexedMeshLoader loader(grid.vertices, grid.faces, nullptr);
    KRGeometry model(loader.getVertices(), loader.getIndices(), nullptr, "dinosaur");
    const auto clip = grid.clip();
    model.ComputeAnimatedVerticesForHitDetectionWithBend(clip, 0, 1, 0.5f, 1.0f, 0.2f, 0.1f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.raycastTriangles({20.0f, 10.0f, 20.0f}, {0.0f, -1.0f, 0.0f}, 100.0f));
    }
    state.counters["triangles"] = double(model.triangleCount());
    KRGeometry::clearAllCaches();
    KRGeometry::setShaderDevice(nullptr);
}
BENCHMARK(BM_PosedRayTest)->Unit(benchmark::kMicrosecond);

// Update of 300 models of one program: with a stamp key the shared block is written once a frame,
// with a negative key by every model.
void updateModels(benchmark::State& state, double stampKey)
{
    QuietConsole quiet;
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRGeometry::setShaderDevice(&device);
    const LegacyGrid grid(2);
    const IndexedMeshLoader loader(grid.vertices, grid.faces, nullptr);
    std::vector<std::unique_ptr<KRGeometry>> models;
    for (int i = 0; i < 300; ++i)
        models.push_back(std::make_unique<KRGeometry>(loader.getVertices(), loader.getIndices(), nullptr, "dinosaur"));
    Camera camera(glm::vec3(0.0f, 5.0f, -20.0f), 1.0f, 1.0f, 0.1f, 500.0f);
    const Transform placement(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    for (auto _ : state) {
        for (const auto& model : models) model->Update(placement, camera, 0.0, stampKey);
    }
    models.clear();
    KRGeometry::clearAllCaches();
    KRGeometry::setShaderDevice(nullptr);
}

void BM_Update300SharedBlockOnce(benchmark::State& state) { updateModels(state, 1.0); }
void BM_Update300SharedBlockEach(benchmark::State& state) { updateModels(state, -1.0); }
BENCHMARK(BM_Update300SharedBlockEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update300SharedBlockOnce)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_Update300SharedBlockOnce, BM_Update300SharedBlockEach);

// A small instanced creature on the device: 8 instances of a 50-face model with its skin.
struct InstancedScene {
    explicit InstancedScene(KRRhiDevice& device)
    {
        KRTexture::setDevice(&device);
        KRGeometry::setShaderDevice(&device);
        skin = std::make_shared<KRTexture>(std::vector<std::uint16_t>(4, 0x7FFF), 4, 2, 2, true, false, 1);
        const LegacyGrid grid(5);
        const IndexedMeshLoader loader(grid.vertices, grid.faces, nullptr);
        model = std::make_unique<KRGeometry>(loader.getVertices(), loader.getIndices(), skin, "dinosaur");
        model->UpdateInstances(std::vector<glm::mat4>(8, glm::mat4(0.01f)));
        Camera camera(glm::vec3(0.0f, 0.0f, 5.0f), 1.0f, 1.0f, 0.1f, 100.0f);
        model->Update(Transform(), camera, 0.0, -1.0);
    }
    ~InstancedScene()
    {
        model.reset();
        skin.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    void frame(KRRhiDevice& device)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        device.cmd().beginPass(pass);
        for (int d = 0; d < drawsPerFrame; ++d) model->DrawInstances(&state);
        device.cmd().endPass();
    }

    std::shared_ptr<KRTexture> skin;
    std::unique_ptr<KRGeometry> model;
    KRRhiFixedFunction state;
};

void BM_ModelDrawInstancesGL(benchmark::State& state)
{
    QuietConsole quiet;
    KRBenchGLDevice gl(state, surfaceSide);
    if (!gl.device())
        return;
    InstancedScene scene(*gl.device());
    scene.frame(*gl.device()); // warm the caches
    gl.device()->waitIdle();
    const std::uint64_t before = KRGLCallCounter::total();
    for (auto _ : state) {
        scene.frame(*gl.device());
        gl.device()->waitIdle();
    }
    const double draws = double(state.iterations()) * drawsPerFrame;
    state.counters["glCallsPerDraw"] = double(KRGLCallCounter::total() - before) / draws;
}
BENCHMARK(BM_ModelDrawInstancesGL)->Unit(benchmark::kMillisecond);

// The same draws made directly: per draw the model's per-draw uniforms (pose, hit, highlight,
// wound and animation switches, the 32-slot impact arrays), its skin, its vertex array and the draw.
void BM_DirectInstancedDrawsGL(benchmark::State& state)
{
    QuietConsole quiet;
    KRBenchGLDevice gl(state, surfaceSide);
    if (!gl.device())
        return;
    InstancedScene scene(*gl.device());
    scene.frame(*gl.device());
    const GLuint program = scene.model->shader->program->nativeProgram();
    static constexpr const char* kFloats[] = {
        "spawnTime", "maxSpawnDistance", "bodyBend", "pitchBend", "twistTorso", "twistHead", "spineHipY", "spineShoulderY",
        "spineNeckY", "spineHeadY", "pitchTorso", "pitchHead", "spineHipZ", "spineNeckPivotY", "spineNeckZ", "customAlpha",
        "characterScale", "hitFlash", "mortalHighlight", "armorHlPen", "armorHlArmor", "armorHlMortal", "armorHlMapMax"};
    std::vector<GLint> floats;
    for (const char* name : kFloats) floats.push_back(glGetUniformLocation(program, name));
    const GLint switches[] = {glGetUniformLocation(program, "useInstancePose"), glGetUniformLocation(program, "debugMortalFaces"),
                              glGetUniformLocation(program, "armorHlMortalOnly"), glGetUniformLocation(program, "useWoundAtlas"),
                              glGetUniformLocation(program, "useDartCells"), glGetUniformLocation(program, "useAnimation"),
                              glGetUniformLocation(program, "useAnimatedNormals")};
    const GLint squash = glGetUniformLocation(program, "hitSquash");
    const GLint sampler = glGetUniformLocation(program, "basic_texture");
    const GLuint texture = static_cast<const KRGLTexture&>(*scene.skin->albedo()).name();
    const auto buffer = [](KRRhiBuffer* b) { return static_cast<const KRGLBuffer&>(*b).name(); };
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer(scene.model->drawVertexBuffer));
    for (int a = 0; a < 4; ++a) glEnableVertexAttribArray(GLuint(a));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 72, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 72, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 72, reinterpret_cast<const void*>(20));
    glBindBuffer(GL_ARRAY_BUFFER, buffer(scene.model->instanceBuffer.get()));
    for (int column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(GLuint(4 + column));
        glVertexAttribPointer(GLuint(4 + column), 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<const void*>(16 * column));
        glVertexAttribDivisor(GLuint(4 + column), 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer(scene.model->drawIndexBuffer));
    glBindVertexArray(0);
    std::array<float, 32 * 4> impacts{};
    const std::array<const char*, 9> impactArrays = {"impactPositions", "impactDirections", "impactTimes", "impactUVs",
                                                     "impactFaceVerts", "impactBloodColors", "impactWoundParams",
                                                     "impactRestGate", "impactBleed"};
    std::vector<GLint> impactLocations;
    for (const char* name : impactArrays) impactLocations.push_back(glGetUniformLocation(program, name));
    const GLsizei indexCount = GLsizei(scene.model->indices.size());
    // Direct calls pass no counter: these are the calls of one draw, the impact arrays once a frame.
    const double callsPerDraw = 3.0 + double(floats.size()) + double(std::size(switches)) + 1.0 + 3.0 +
                                (1.0 + double(impactLocations.size())) / drawsPerFrame;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        for (int d = 0; d < drawsPerFrame; ++d) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glUniform1i(sampler, 0);
            for (GLint location : floats) glUniform1f(location, 0.0f);
            for (GLint location : switches) glUniform1i(location, 0);
            glUniform3f(squash, 0.0f, 0.0f, 0.0f);
            if (d == 0)
                for (GLint location : impactLocations) glUniform4fv(location, 32, impacts.data());
            glBindVertexArray(vertexArray);
            glDrawElementsInstancedBaseVertex(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, 8, 0);
            glBindVertexArray(0);
        }
        gl.device()->waitIdle();
    }
    state.counters["glCallsPerDraw"] = callsPerDraw;
    glDeleteVertexArrays(1, &vertexArray);
}
BENCHMARK(BM_DirectInstancedDrawsGL)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO_CPU(BM_ModelDrawInstancesGL, BM_DirectInstancedDrawsGL);

} // namespace
