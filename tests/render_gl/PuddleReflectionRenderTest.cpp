// The puddle reflection program drawn for real over a window cleared to green: ground under a
// full pool at which nothing is mirrored (no environment cube map, no ray, the screen-space trace
// leaving the screen) leaves the window's colour as it was; it is discarded, not drawn black. With
// a blue environment cube map the same pool mirrors blue.
#include "GLTestContext.h"

#include "rhi/ShaderProgram.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace puddle_reflection_render {

constexpr int kSide = 16;

std::unique_ptr<KRRhiTexture> flatTexture(KRRhiDevice& device, KRRhiFormat format, const std::vector<float>& texel,
                                          const char* label)
{
    KRRhiTextureDesc desc;
    desc.format = format;
    desc.width = desc.height = kSide;
    std::vector<float> texels;
    for (int i = 0; i < kSide * kSide; ++i) texels.insert(texels.end(), texel.begin(), texel.end());
    auto texture = device.createTexture(desc, label);
    texture->upload(0, 0, texels.data(), texels.size() * sizeof(float));
    return texture;
}

TEST(PuddleReflectionRender, APoolThatMirrorsNothingIsDiscardedNotDrawnBlack)
{
    KR_OPEN_GL(gl, kSide, kSide);
    KRRhiDevice& device = gl->device();
    ShaderProgram puddles(device, "shaders/puddle_reflection.vs", "shaders/puddle_reflection.fs", "", "");
    // Every pixel lies on flat ground at height 0 under a full pool, near the camera, on the map.
    const auto depth = flatTexture(device, KRRhiFormat::R32F, {0.5f}, "scene depth");
    const auto colour = flatTexture(device, KRRhiFormat::RGBA32F, {1.0f, 0.0f, 0.0f, 1.0f}, "scene colour");
    const auto ground = flatTexture(device, KRRhiFormat::R32F, {0.0f}, "heightmap");
    const auto base = flatTexture(device, KRRhiFormat::RGBA32F, {1.0f, 1.0f, 0.0f, 0.0f}, "puddle base");
    KRRhiShaderProgram& program = *puddles.program;
    program.setMat4("view", glm::mat4(1.0f));
    program.setMat4("projection", glm::mat4(1.0f));
    program.setMat4("invViewProjection", glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 10.0f)));
    program.setVec3("cameraPos", glm::vec3(10.0f, 0.0f, 10.0f));
    program.setVec2("mapSize", glm::vec2(100.0f));
    program.setFloat("tileWidth", 1.0f);
    program.setFloat("puddleFill", 1.0f);
    program.setFloat("rainIntensity", 0.0f);
    program.setFloat("time", 0.0f);
    KRRhiTextureDesc cubeDesc;
    cubeDesc.kind = KRRhiTextureCube;
    cubeDesc.width = cubeDesc.height = 4;
    cubeDesc.depth = 6;
    const auto sky = device.createTexture(cubeDesc, "blue sky");
    const std::vector<std::uint8_t> blue = [] {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {0, 0, 255, 255});
        return texels;
    }();
    for (int face = 0; face < 6; ++face) sky->upload(0, face, blue.data(), blue.size());
    const struct {
        const char* name;
        int unit;
        KRRhiTexture* texture;
    } bindings[] = {{"sceneColorTex", 0, colour.get()}, {"sceneDepthTex", 1, depth.get()},
                    {"uPuddleBase", 2, base.get()}, {"heightmapTexture", 3, ground.get()}};
    for (const auto& b : bindings) {
        program.setInt(b.name, b.unit);
        program.bindTexture(b.name, b.texture);
    }
    KRRhiPipelineDesc pipeline;
    pipeline.program = &program;
    KRRhiFixedFunction state;
    state.depth = {false, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;
    pipeline.fixedFunction = state;
    const auto draw = [&](bool environment) {
        program.setInt("hasEnvCubemap", environment ? 1 : 0);
        program.setFloat("envCubemapMix", 1.0f);
        for (const char* name : {"envCubemap", "envCubemapPrev"}) {
            program.setInt(name, std::string(name) == "envCubemap" ? 4 : 5);
            program.bindTexture(name, sky.get());
        }
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 1.0f, 0.0f, 1.0f};
        KRRhiCommandList& cmd = device.cmd();
        cmd.beginPass(pass);
        cmd.setPipeline(device.pipeline(pipeline));
        cmd.draw(3, 1, 0);
        cmd.endPass();
        return gl->readWindow();
    };
    const std::pair<int, int> pixels[] = {{2, 2}, {8, 3}, {13, 6}};
    const auto bare = draw(false);
    for (const auto& [x, y] : pixels) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const auto pixel = krtest::pixelAt(bare, kSide, x, y);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255) << "the cleared green shows through";
        EXPECT_EQ(pixel[2], 0);
    }
    const auto mirrored = draw(true);
    for (const auto& [x, y] : pixels) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const auto pixel = krtest::pixelAt(mirrored, kSide, x, y);
        EXPECT_GT(pixel[2], 0) << "the sky is mirrored";
        EXPECT_LT(pixel[1], 255);
    }
}

} // namespace puddle_reflection_render
