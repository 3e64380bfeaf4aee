// 10,000 far sprites (a textured quad) drawn on OpenGL as one instanced draw of KRSimpleGeometry:
// the CPU time of a frame (instance upload and draw) and the bytes uploaded per frame, against the
// same upload and instanced draw issued directly to OpenGL with the same program.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kSurfaceSide = 64;

// A unit quad as 72-byte vertex records: position, then texture coordinates.
std::vector<std::uint8_t> quadRecords()
{
    const float corners[6][5] = {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 0, 0, 1, 1},
                                 {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    std::vector<std::uint8_t> bytes(6 * KRSimpleGeometry::kVertexStride, 0);
    for (int i = 0; i < 6; ++i) {
        std::memcpy(bytes.data() + i * KRSimpleGeometry::kVertexStride, corners[i], sizeof corners[i]);
    }
    return bytes;
}

// Small quads spread over clip space, 100 by 100.
std::vector<glm::mat4> spreadMatrices()
{
    std::vector<glm::mat4> matrices;
    for (int i = 0; i < kInstances; ++i) {
        const glm::vec3 at(-1.0f + 0.02f * static_cast<float>(i % 100), -1.0f + 0.02f * static_cast<float>(i / 100), 0.0f);
        matrices.push_back(glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(0.015f)));
    }
    return matrices;
}

struct SpriteField {
    explicit SpriteField(KRRhiDevice& device)
    {
        KRTexture::setDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        quads = std::make_unique<KRSimpleGeometry>(
            quadRecords(), std::make_unique<KRTexture>(std::vector<std::uint16_t>(4, 0x83E0), 4, 2, 2, true, true, 1));
        Camera camera(glm::vec3(0.0f), 1.0f, AspectRatio::Standard, 0.1f, 10.0f);
        camera.viewProjection = glm::mat4(1.0f);
        quads->Update(camera);
    }
    ~SpriteField()
    {
        quads.reset();
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    std::vector<glm::mat4> matrices = spreadMatrices();
    std::unique_ptr<KRSimpleGeometry> quads;
};

void BM_SimpleGeometry10kInstancesGL(benchmark::State& state)
{
    KRBenchGLDevice gl(state, kSurfaceSide);
    if (!gl.device())
        return;
    SpriteField field(*gl.device());
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    for (auto _ : state) {
        field.quads->UpdateInstances(field.matrices);
        gl.device()->cmd().beginPass(pass);
        field.quads->DrawInstances();
        gl.device()->cmd().endPass();
        gl.device()->waitIdle();
    }
    state.counters["bytesUploadedPerFrame"] =
        static_cast<double>(field.quads->instanceCount()) * KRSimpleGeometry::kInstanceStride;
}
BENCHMARK(BM_SimpleGeometry10kInstancesGL)->Unit(benchmark::kMillisecond);

// The same bytes and draw as direct OpenGL calls: one buffer upload and one instanced draw.
void BM_Direct10kInstancedDrawGL(benchmark::State& state)
{
    KRBenchGLDevice gl(state, kSurfaceSide);
    if (!gl.device())
        return;
    SpriteField field(*gl.device());
    const GLuint program = field.quads->getShader()->program->nativeProgram();
    const std::vector<std::uint8_t> vertices = quadRecords();
    GLuint buffers[2] = {0, 0}, vertexArray = 0;
    glGenBuffers(2, buffers);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size()), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, KRSimpleGeometry::kVertexStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, KRSimpleGeometry::kVertexStride, reinterpret_cast<const void*>(12));
    const auto instanceBytes = static_cast<GLsizeiptr>(field.matrices.size() * sizeof(glm::mat4));
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, instanceBytes, nullptr, GL_DYNAMIC_DRAW);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(3 + column);
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<const void*>(16 * column));
        glVertexAttribDivisor(3 + column, 1);
    }
    glBindVertexArray(0);
    const GLint projectionView = glGetUniformLocation(program, "projection_view");
    const glm::mat4 identity(1.0f);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, instanceBytes, field.matrices.data());
        glUseProgram(program);
        glUniformMatrix4fv(projectionView, 1, GL_FALSE, glm::value_ptr(identity));
        glBindVertexArray(vertexArray);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, kInstances);
        glBindVertexArray(0);
        gl.device()->waitIdle();
    }
    state.counters["bytesUploadedPerFrame"] = static_cast<double>(instanceBytes);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(2, buffers);
}
BENCHMARK(BM_Direct10kInstancedDrawGL)->Unit(benchmark::kMillisecond);

KR_BENCH_RATIO_CPU(BM_SimpleGeometry10kInstancesGL, BM_Direct10kInstancedDrawGL);

} // namespace
