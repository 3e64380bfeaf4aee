// Shader programs, pipelines and plain draws of the Metal device on the stand-in: variants from the
// manifest, constants, samplers, vertex inputs fed with zeros, pipeline states per target format, and
// what a draw sends (only what changed).
#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalFallbackTextures.h"
#include "rhi/metal/KRMetalPipeline.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalShaderProgram.h"
#include "rhi/metal/KRMetalTexture.h"

namespace krtest {
namespace {

using ::testing::HasSubstr;

nlohmann::json programRecord(const std::string& stem, nlohmann::json variant)
{
    variant["defines"] = nlohmann::json::array();
    return {{"vs", stem + ".vs"}, {"fs", stem + ".fs"}, {"variants", {std::move(variant)}}};
}

// "lit": a float constant and two samplers, the depth one read by the fragment stage only.
nlohmann::json litVariant()
{
    return {
        {"globals", {{"binding", 0}, {"size", 16}, {"members", {{{"name", "gain"}, {"type", "float"}, {"offset", 0}, {"size", 4}}}}}},
        {"metal",
         {{"vs", {{"entry", "lit_vs"}, {"buffers", {{"KRGlobals", 16}}}, {"textures", {{"tint", 0}}}}},
          {"fs", {{"entry", "lit_fs"}, {"buffers", {{"KRGlobals", 16}}}, {"textures", {{"shadowMap", 0}, {"tint", 1}}}}}}},
        {"samplers", {{{"name", "shadowMap"}, {"depth", true}}, {{"name", "tint"}}}},
    };
}

nlohmann::json inputsVariant(nlohmann::json inputs)
{
    return {{"metal", {{"vs", {{"entry", "lit_vs"}}}, {"fs", {{"entry", "lit_fs"}}}}}, {"inputs", std::move(inputs)}};
}

// Tessellated: kernels for unindexed and 16-bit indexed draws, none for 32-bit indices.
nlohmann::json terrainRecord()
{
    nlohmann::json record = programRecord(
        "terrain", {{"metal",
                     {{"vs", {{"entry", "lit_vs"}}},
                      {"fs", {{"entry", "lit_fs"}}},
                      {"vs.tess", {{"entry", "terrain_vs_tess"}}},
                      {"vs.tess16", {{"entry", "terrain_vs_tess16"}}},
                      {"vs.tess32", {{"entry", "terrain_vs_tess32"}}},
                      {"tcs", {{"entry", "terrain_tcs"}}},
                      {"tes", {{"entry", "terrain_tes"}, {"partition", "fractionalOdd"}, {"winding", "cw"}}}}}});
    record["tcs"] = "terrain.tcs";
    record["tes"] = "terrain.tes";
    return record;
}

KRRhiProgramDesc programDesc(const std::string& stem)
{
    if (stem == "terrain")
        return {"terrain.vs", "terrain.fs", "terrain.tcs", "terrain.tes", ""};
    return {stem + ".vs", stem + ".fs", "", "", ""};
}

class MetalPrograms : public MetalFixture {
protected:
    void SetUp() override
    {
        injectPrograms({programRecord("lit", litVariant()),
                        programRecord("nometal", {{"samplers", nlohmann::json::array()}}),
                        programRecord("novertex", {{"metal", {{"vs", {{"entry", "missing_vs"}}}}}}),
                        programRecord("mat4", inputsVariant({{{"location", 0}, {"type", "vec3"}}, {{"location", 4}, {"type", "mat4"}}})),
                        programRecord("integers", inputsVariant({{{"location", 2}, {"type", "ivec2"}}, {{"location", 3}, {"type", "uint"}}})),
                        programRecord("edge", inputsVariant({{{"location", 29}, {"type", "mat4"}}})),
                        programRecord("supplied", inputsVariant({{{"location", 0}, {"type", "vec4"}}})), terrainRecord()},
                       {"lit_vs", "lit_fs", "terrain_tes"},
                       {{"terrain_vs_tess", 32, 0}, {"terrain_vs_tess16", 32, 0}, {"terrain_tcs", 16, 24}});
        ASSERT_NE(create(), nullptr);
    }

    void TearDown() override
    {
        targets.clear();
        textures.clear();
        MetalFixture::TearDown();
    }

    std::unique_ptr<KRMetalShaderProgram> program(const std::string& stem)
    {
        auto made = device->createProgram(programDesc(stem));
        return std::unique_ptr<KRMetalShaderProgram>(static_cast<KRMetalShaderProgram*>(made.release()));
    }

    const KRMetalPassFormats& targetOf(KRRhiFormat format)
    {
        KRRhiTextureDesc colourDesc;
        colourDesc.format = format;
        colourDesc.width = 8;
        colourDesc.height = 8;
        colourDesc.usage = KRRhiUsageColor;
        textures.push_back(device->createTexture(colourDesc, "Colour"));
        KRRhiRenderTargetDesc desc;
        desc.colorCount = 1;
        desc.color[0].texture = textures.back().get();
        targets.push_back(device->createRenderTarget(desc, "Target"));
        return static_cast<KRMetalRenderTarget&>(*targets.back()).passFormats();
    }

    KRMetalPipeline& pipelineOf(KRRhiShaderProgram& shader, const KRRhiVertexLayout& layout = {},
                                std::optional<KRRhiFixedFunction> fixedFunction = std::nullopt)
    {
        KRRhiPipelineDesc desc;
        desc.program = &shader;
        desc.layout = layout;
        desc.fixedFunction = fixedFunction;
        return static_cast<KRMetalPipeline&>(device->pipeline(desc));
    }

    std::vector<std::unique_ptr<KRRhiTexture>> textures;
    std::vector<std::unique_ptr<KRRhiRenderTarget>> targets;
};

TEST_F(MetalPrograms, ProgramsThatCannotBeBuiltThrowAfterTheirLine)
{
    const struct {
        const char* stem;
        bool refuseLibraries;
        const char* printed;
        const char* thrown;
    } cases[] = {
        {"absent", false, "[Metal] no cross-compiled program for absent.vs + absent.fs (programs.json / kr_shadercc)\n",
         "[Metal] program not in the shader manifest: absent.vs + absent.fs"},
        {"nometal", false, "[Metal] the shader pack has no metallib for nometal.vs + nometal.fs\n",
         "[Metal] no metallib for nometal.vs + nometal.fs"},
        {"lit", true, "[Metal] the library for lit.vs + lit.fs did not load: refused by the stand-in\n",
         "[Metal] library refused for lit.vs + lit.fs"},
        {"novertex", false, "", "[Metal] no vertex function in the library for novertex.vs + novertex.fs"},
    };
    for (const auto& c : cases) {
        standIn->steering().refuseLibraries = c.refuseLibraries;
        testing::internal::CaptureStdout();
        try {
            program(c.stem);
            ADD_FAILURE() << c.stem << " was built";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.thrown) << c.stem;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.stem;
    }
}

TEST_F(MetalPrograms, ReadsFunctionsConstantsAndSamplersOfTheVariant)
{
    auto lit = program("lit");
    EXPECT_EQ(lit->name(), "lit.vs + lit.fs");
    EXPECT_EQ(lit->nativeProgram(), 0u);
    EXPECT_FALSE(lit->tessellated());
    EXPECT_EQ(static_cast<StandInFunction&>(*lit->function(KRMetalShaderProgram::vertexStage)).name, "lit_vs");
    EXPECT_EQ(static_cast<StandInFunction&>(*lit->function(KRMetalShaderProgram::fragmentStage)).name, "lit_fs");
    EXPECT_EQ(lit->function(KRMetalShaderProgram::tessControlStage), nullptr);
    EXPECT_TRUE(lit->readsGlobals(KRMetalShaderProgram::fragmentStage));
    ASSERT_EQ(lit->samplers().size(), 2u);
    EXPECT_EQ(lit->samplers()[0].slots[KRMetalShaderProgram::vertexStage], -1);
    EXPECT_EQ(lit->samplers()[0].slots[KRMetalShaderProgram::fragmentStage], 0);
    EXPECT_EQ(lit->samplers()[1].slots[KRMetalShaderProgram::vertexStage], 0);
    EXPECT_NE(program("lit")->serial(), lit->serial());

    const struct {
        const char* name;
        bool known;
    } uniforms[] = {{"gain", true}, {"shadowMap", true}, {"shadowMap[1]", true}, {"tint[0]", true}, {"shadow", false}, {"other", false}};
    for (const auto& u : uniforms)
        EXPECT_EQ(lit->hasUniform(u.name), u.known) << u.name;
}

TEST_F(MetalPrograms, AnIndexedNameBindsItsSamplerAndADestroyedTextureFallsBackOnce)
{
    auto lit = program("lit");
    KRRhiTextureDesc depthDesc;
    depthDesc.format = KRRhiFormat::Depth32F;
    auto shadow = device->createTexture(depthDesc, "Shadow");
    lit->bindTexture("shadowMap[1]", shadow.get());
    lit->bindTexture("unknown", shadow.get());
    KRMetalShaderProgram::Sampler& shadowMap = lit->samplers()[0];
    EXPECT_EQ(lit->resolve(shadowMap).texture, static_cast<KRMetalTexture&>(*shadow).texture());
    EXPECT_EQ(lit->samplers()[1].texture, nullptr);

    shadow.reset();
    testing::internal::CaptureStdout();
    const auto first = lit->resolve(shadowMap);
    const auto second = lit->resolve(shadowMap);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Metal] lit.vs + lit.fs: shadowMap was bound to a texture since destroyed; drawing with nothing there\n");
    const auto depthFallback = metal()->fallbackTextures().standIn("2D", false, true, "float");
    EXPECT_EQ(first.texture, depthFallback);
    EXPECT_EQ(second.texture, depthFallback);
    EXPECT_EQ(first.sampler, metal()->states().defaultSampler());
    EXPECT_EQ(shadowMap.texture, nullptr);
    EXPECT_EQ(lit->resolve(lit->samplers()[1]).texture, metal()->fallbackTextures().standIn("2D", false, false, "float"));
}

TEST_F(MetalPrograms, ConstantsAreUploadedOncePerCommitWhileUnchanged)
{
    auto lit = program("lit");
    lit->setFloat("gain", 2.5f);
    const struct {
        const char* step;
        float gain;
        bool flushFirst;
        bool uploads;
    } steps[] = {
        {"first use", 2.5f, false, true},   {"unchanged", 2.5f, false, false}, {"same value set", 2.5f, false, false},
        {"changed", 0.75f, false, true},    {"after a commit", 0.75f, true, true}, {"unchanged again", 0.75f, false, false},
    };
    for (const auto& s : steps) {
        if (s.flushFirst)
            metal()->flush();
        lit->setFloat("gain", s.gain);
        const std::uint64_t usedBefore = metal()->ringUsed();
        lit->uploadConstants();
        EXPECT_EQ(metal()->ringUsed() - usedBefore, s.uploads ? 256u : 0u) << s.step;
        float uploaded = 0.0f;
        std::memcpy(&uploaded, static_cast<std::uint8_t*>(lit->constantsBuffer()->contents()) + lit->constantsOffset(), 4);
        EXPECT_EQ(uploaded, s.gain) << s.step;
    }
}

std::string describe(const KRMtlVertexDescriptor& vertices)
{
    std::string text;
    for (const auto& a : vertices.attributes)
        text += "@" + std::to_string(a.location) + " f" + std::to_string(static_cast<int>(a.format)) + " +" + std::to_string(a.offset) + " s"
                + std::to_string(a.bufferIndex) + "; ";
    for (const auto& l : vertices.layouts)
        text += "slot " + std::to_string(l.bufferIndex) + " stride " + std::to_string(l.stride) + " step "
                + std::to_string(static_cast<int>(l.step)) + " rate " + std::to_string(l.stepRate) + "; ";
    return text;
}

KRRhiVertexLayout layoutOf(std::vector<KRRhiVertexBufferLayout> buffers, std::vector<KRRhiVertexAttribute> attributes)
{
    KRRhiVertexLayout layout;
    std::copy(buffers.begin(), buffers.end(), layout.buffers.begin());
    layout.bufferCount = static_cast<int>(buffers.size());
    std::copy(attributes.begin(), attributes.end(), layout.attributes.begin());
    layout.attributeCount = static_cast<int>(attributes.size());
    return layout;
}

// Metal's vertex formats: 28..31 one to four floats, 35 four ints, 39 four unsigned ints, 9 four
// normalised bytes. Steps: 0 constant, 1 per vertex, 2 per instance.
TEST_F(MetalPrograms, InputsTheLayoutLeavesOutReadZerosFromSlot30)
{
    const KRRhiVertexLayout position = layoutOf({{12, KRRhiPerVertex}}, {{0, 0, 0, KRRhiVertexFormat::Float3}});
    const struct {
        const char* program;
        KRRhiVertexLayout layout;
        bool readsZeros;
        std::string expected;
    } cases[] = {
        {"mat4", position, true,
         "@0 f30 +0 s0; @4 f31 +0 s30; @5 f31 +0 s30; @6 f31 +0 s30; @7 f31 +0 s30; slot 0 stride 12 step 1 rate 1; "
         "slot 30 stride 16 step 0 rate 0; "},
        {"integers", layoutOf({}, {}), true, "@2 f35 +0 s30; @3 f39 +0 s30; slot 30 stride 16 step 0 rate 0; "},
        {"edge", layoutOf({}, {}), true, "@29 f31 +0 s30; @30 f31 +0 s30; slot 30 stride 16 step 0 rate 0; "},
        {"supplied", layoutOf({{0, KRRhiPerVertex}, {2, KRRhiPerInstance}}, {{0, 1, 0, KRRhiVertexFormat::UByte4Norm}, {31, 0, 0}}), false,
         "@0 f9 +0 s1; slot 1 stride 4 step 2 rate 1; "},
        {"supplied", layoutOf({{8, KRRhiConstant}}, {{0, 0, 4, KRRhiVertexFormat::Float}}), false, "@0 f28 +4 s0; slot 0 stride 8 step 0 rate 0; "},
    };
    for (const auto& c : cases) {
        auto shader = program(c.program);
        KRMetalPipeline& pipeline = pipelineOf(*shader, c.layout);
        EXPECT_EQ(pipeline.readsZeroInputs(), c.readsZeros) << c.program;
        ASSERT_NE(pipeline.state(targetOf(KRRhiFormat::RGBA8)), nullptr) << c.program;
        ASSERT_TRUE(standIn->pipelines().back().vertexDescriptor.has_value());
        EXPECT_EQ(describe(*standIn->pipelines().back().vertexDescriptor), c.expected) << c.program;
    }
}

TEST_F(MetalPrograms, EachTargetFormatGetsItsOwnStateAndIntegerTargetsNeverBlend)
{
    auto lit = program("lit");
    KRRhiFixedFunction blending;
    blending.blend = true;
    blending.srcColor = KRRhiBlendFactor::SrcAlpha;
    blending.dstColor = KRRhiBlendFactor::OneMinusSrcAlpha;
    blending.colorOp = KRRhiBlendOp::ReverseSubtract;
    blending.writeMask = 0b0011; // red and green
    KRMetalPipeline& pipeline = pipelineOf(*lit, {}, blending);
    const KRMetalPassFormats& unorm = targetOf(KRRhiFormat::RGBA8);
    const KRMetalPassFormats& uint = targetOf(KRRhiFormat::RGBA8UI);
    const KRMetalPassFormats& unormAgain = targetOf(KRRhiFormat::RGBA8);

    const auto& first = pipeline.state(unorm);
    EXPECT_EQ(pipeline.state(unormAgain), first);
    EXPECT_NE(pipeline.state(uint), first);
    const auto made = standIn->pipelines();
    ASSERT_EQ(made.size(), 2u);
    const struct {
        KRMtlPixelFormat format;
        bool blends;
    } expected[] = {{KRMtlPixelFormat::RGBA8Unorm, true}, {KRMtlPixelFormat::RGBA8Uint, false}};
    for (std::size_t i = 0; i < 2; ++i) {
        const KRMtlRenderPipelineDescriptor& descriptor = made[i];
        EXPECT_EQ(descriptor.label, "lit.vs + lit.fs");
        EXPECT_EQ(descriptor.colorFormats[0], expected[i].format);
        EXPECT_EQ(descriptor.blend[0].enabled, expected[i].blends);
        EXPECT_EQ(descriptor.blend[0].sourceRGB, KRMtlBlendFactor::SourceAlpha);
        EXPECT_EQ(descriptor.blend[0].destinationRGB, KRMtlBlendFactor::OneMinusSourceAlpha);
        EXPECT_EQ(descriptor.blend[0].rgbOperation, KRMtlBlendOperation::ReverseSubtract);
        EXPECT_EQ(descriptor.blend[0].writeMask, KRMtlWriteRed | KRMtlWriteGreen);
        EXPECT_EQ(descriptor.rasterSampleCount, 1);
    }
}

TEST_F(MetalPrograms, WithoutAFixedFunctionBlockThePipelineUsesTheDefaults)
{
    auto lit = program("lit");
    KRMetalPipeline& pipeline = pipelineOf(*lit);
    EXPECT_FALSE(pipeline.fixedFunction().depth.test);
    EXPECT_TRUE(pipeline.fixedFunction().depth.write);
    EXPECT_EQ(pipeline.fixedFunction().cull, 1);
    EXPECT_EQ(pipeline.primitive(), KRMtlPrimitiveType::Triangle);
    ASSERT_NE(pipeline.state(targetOf(KRRhiFormat::RGBA8)), nullptr);
    const KRMtlRenderPipelineDescriptor descriptor = standIn->pipelines().back();
    EXPECT_FALSE(descriptor.blend[0].enabled);
    EXPECT_EQ(descriptor.blend[0].writeMask, 15);
}

TEST_F(MetalPrograms, ARefusedStateIsReportedOnceAndStaysRefused)
{
    auto lit = program("lit");
    KRMetalPipeline& pipeline = pipelineOf(*lit);
    const KRMetalPassFormats& formats = targetOf(KRRhiFormat::RGBA8);
    standIn->steering().refusePipeline = [](const KRMtlRenderPipelineDescriptor&) { return true; };
    testing::internal::CaptureStdout();
    EXPECT_EQ(pipeline.state(formats), nullptr);
    EXPECT_EQ(pipeline.state(formats), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Metal] pipeline state refused for lit.vs + lit.fs: refused by the stand-in\n");
    EXPECT_EQ(standIn->pipelines().size(), 1u);
}

// The commands of the frame's render encoders after the viewport each opens with.
std::vector<std::string> drawCommands(const MetalCommandBufferRecord& frame)
{
    std::vector<std::string> lines;
    for (const MetalEncoderRecord& encoder : frame.encoders) {
        for (const MetalCommand& command : encoder.commands) {
            if (encoder.kind == "render" && command.name != "setViewport" && command.name.find("StoreAction") == std::string::npos)
                lines.push_back(command.name + " " + command.arguments);
        }
    }
    return lines;
}

TEST_F(MetalPrograms, DrawsSendOnlyWhatChangedAndUnboundVertexSlotsReadZeros)
{
    auto lit = program("lit");
    lit->setFloat("gain", 1.0f);
    const KRRhiVertexLayout layout =
        layoutOf({{12, KRRhiPerVertex}, {8, KRRhiPerVertex}}, {{0, 0, 0, KRRhiVertexFormat::Float3}, {1, 1, 0, KRRhiVertexFormat::Float2}});
    KRMetalPipeline& pipeline = pipelineOf(*lit, layout);
    targetOf(KRRhiFormat::RGBA8);
    const float positions[9] = {};
    auto vertices = device->createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof positions}, positions, "Vertices");
    const std::uint16_t indexData[8] = {};
    auto indices = device->createBuffer({KRRhiIndexData, KRRhiBufferStatic, sizeof indexData}, indexData, "Indices");

    KRRhiCommandList& cmd = device->cmd();
    KRRhiPassDesc pass;
    pass.target = targets.back().get();
    testing::internal::CaptureStdout();
    cmd.beginPass(pass);
    cmd.setPipeline(pipeline);
    cmd.setVertexBuffer(0, *vertices);
    cmd.setVertexBuffer(8, *vertices);
    cmd.setIndexBuffer(*indices, KRRhiIndexFormat::UInt16);
    cmd.draw(3, 1, 0);
    cmd.draw(3, 1, 0);
    cmd.drawIndexed(6, 2, 1, 5);
    cmd.endPass();
    metal()->flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Metal] lit.vs + lit.fs: vertex slot 1 is read but nothing is bound there; reading zeros\n");
    const std::string constants = "Upload ring+" + std::to_string(lit->constantsOffset()) + " at 16";
    EXPECT_THAT(drawCommands(standIn->lastCommit()),
                ::testing::ElementsAre("setRenderPipelineState lit.vs + lit.fs", "setDepthStencilState state", "setCullMode back",
                                       "setFrontFacingWinding clockwise", "setDepthBias 0 0 0", "setTriangleFillMode fill",
                                       "setVertexBuffer Vertices+0 at 0", "setVertexBuffer Zero buffer+0 at 1", "setVertexBuffer " + constants,
                                       "setFragmentBuffer " + constants, "setFragmentTexture Stand-in 2D depth float at 0", "setFragmentSamplerState at 0",
                                       "setVertexTexture Stand-in 2D float at 0", "setVertexSamplerState at 0", "setFragmentTexture Stand-in 2D float at 1",
                                       "setFragmentSamplerState at 1", "drawPrimitives 3 0 3", "drawPrimitives 3 0 3",
                                       "drawIndexedPrimitives 3 6 u16 Indices+2 base 5 x2"));
}

TEST_F(MetalPrograms, DrawsThatCannotBeMadeAreDropped)
{
    auto lit = program("lit");
    KRMetalPipeline& pipeline = pipelineOf(*lit);
    KRRhiRenderTarget* target = (targetOf(KRRhiFormat::RGBA8), targets.back().get());
    const struct {
        const char* drop;
        std::function<void(KRRhiCommandList&)> issue;
    } cases[] = {
        {"no pipeline", [](KRRhiCommandList& cmd) { cmd.draw(3, 1, 0); }},
        {"no vertices", [&](KRRhiCommandList& cmd) { cmd.setPipeline(pipeline); cmd.draw(0, 1, 0); }},
        {"no instances", [&](KRRhiCommandList& cmd) { cmd.setPipeline(pipeline); cmd.draw(3, 0, 0); }},
        {"no index buffer", [&](KRRhiCommandList& cmd) { cmd.setPipeline(pipeline); cmd.drawIndexed(3, 1, 0, 0); }},
        {"empty scissor",
         [&](KRRhiCommandList& cmd) {
             cmd.setPipeline(pipeline);
             cmd.setScissor(200, 0, 10, 10);
             cmd.draw(3, 1, 0);
         }},
        {"refused state",
         [&](KRRhiCommandList& cmd) {
             standIn->steering().refusePipeline = [](const KRMtlRenderPipelineDescriptor&) { return true; };
             testing::internal::CaptureStdout();
             auto other = program("lit");
             cmd.setPipeline(pipelineOf(*other));
             cmd.draw(3, 1, 0);
             testing::internal::GetCapturedStdout();
         }},
    };
    for (const auto& c : cases) {
        KRRhiPassDesc pass;
        pass.target = target;
        device->cmd().beginPass(pass);
        c.issue(device->cmd());
        device->cmd().endPass();
        metal()->flush();
        for (const std::string& line : drawCommands(standIn->lastCommit()))
            EXPECT_EQ(line.rfind("draw", 0), std::string::npos) << c.drop << ": " << line;
    }
}

TEST_F(MetalPrograms, InputsFedWithZerosReadTheZeroBufferAtSlot30)
{
    auto shader = program("mat4");
    KRMetalPipeline& pipeline = pipelineOf(*shader);
    KRRhiPassDesc pass;
    pass.target = (targetOf(KRRhiFormat::RGBA8), targets.back().get());
    device->cmd().beginPass(pass);
    device->cmd().setPipeline(pipeline);
    device->cmd().draw(4, 1, 0);
    device->cmd().endPass();
    metal()->flush();
    EXPECT_THAT(drawCommands(standIn->lastCommit()), ::testing::Contains("setVertexBuffer Zero buffer+0 at 30"));
    EXPECT_THAT(drawCommands(standIn->lastCommit()), ::testing::Contains("drawPrimitives 3 0 4"));
}

// Every command of every command buffer committed, by encoder kind and label.
std::vector<std::string> allCommands(const std::vector<MetalCommandBufferRecord>& commits)
{
    std::vector<std::string> lines;
    for (const MetalCommandBufferRecord& buffer : commits) {
        for (const MetalEncoderRecord& encoder : buffer.encoders) {
            for (const MetalCommand& command : encoder.commands)
                lines.push_back(encoder.kind + "/" + encoder.label + ": " + command.name + " " + command.arguments);
        }
    }
    return lines;
}

TEST_F(MetalPrograms, TessellatedDrawsRunTheKernelsThenDrawPatches)
{
    auto terrain = program("terrain");
    ASSERT_TRUE(terrain->tessellated());
    KRRhiPipelineDesc desc;
    desc.program = terrain.get();
    desc.topology = KRRhiTopology::Patches;
    auto& pipeline = static_cast<KRMetalPipeline&>(device->pipeline(desc));
    KRRhiPassDesc pass;
    pass.target = (targetOf(KRRhiFormat::RGBA8), targets.back().get());
    const std::uint16_t indexData[8] = {};
    auto indices = device->createBuffer({KRRhiIndexData, KRRhiBufferStatic, sizeof indexData}, indexData, "Indices");
    metal()->flush();

    const struct {
        const char* draw;
        std::function<void(KRRhiCommandList&)> issue;
        std::vector<std::string> expected; // the kernels' and the patch draw's commands, "" for none
        std::uint64_t ringBytes;
    } cases[] = {
        {"draw(7, 2, 0): four patches",
         [](KRRhiCommandList& cmd) { cmd.draw(7, 2, 0); },
         {"setComputePipelineState terrain.vs + terrain.fs + terrain.tcs + terrain.tes (vertex)", "setStageInRegion 0,0,0 size 7x2x1",
          "dispatchThreads 7x2x1 by 7x1x1", "setComputePipelineState terrain.vs + terrain.fs + terrain.tcs + terrain.tes (control)",
          "dispatchThreads 12x1x1 by 12x1x1", "drawPatches 3 points, patches 0+4"},
         // From 256-byte boundaries: vertex outputs 32 x 7 x 2, control points 16 x 4 x 3, patch records
         // 24 x 4 and factors 8 x 4; then the 8 bytes of parameters.
         512 + 256 + 256 + 32 + 8},
        {"draw(2, 1, 0): no patch", [](KRRhiCommandList& cmd) { cmd.draw(2, 1, 0); }, {}, 0},
        {"drawIndexed with 16-bit indices",
         [&](KRRhiCommandList& cmd) {
             cmd.setIndexBuffer(*indices, KRRhiIndexFormat::UInt16);
             cmd.drawIndexed(3, 1, 2, 0);
         },
         {"setComputePipelineState terrain.vs + terrain.fs + terrain.tcs + terrain.tes (vertex)", "setStageInRegion 0,0,0 size 3x1x1",
          "dispatchThreads 3x1x1 by 3x1x1", "setComputePipelineState terrain.vs + terrain.fs + terrain.tcs + terrain.tes (control)",
          "dispatchThreads 3x1x1 by 3x1x1", "drawPatches 3 points, patches 0+1"},
         // 96, 48 and 24 bytes, 8 of factors padded to 16, parameters.
         256 + 256 + 256 + 16 + 8},
    };
    for (const auto& c : cases) {
        const std::size_t committed = standIn->commits().size();
        device->cmd().beginPass(pass);
        device->cmd().setPipeline(pipeline);
        const std::uint64_t usedBefore = metal()->ringUsed();
        c.issue(device->cmd());
        EXPECT_EQ(metal()->ringUsed() - usedBefore, c.ringBytes) << c.draw;
        device->cmd().endPass();
        metal()->flush();
        const auto commits = standIn->commits();
        std::vector<std::string> seen;
        for (const std::string& line : allCommands({commits.begin() + static_cast<std::ptrdiff_t>(committed), commits.end()})) {
            for (const char* name : {"setComputePipelineState", "setStageInRegion", "dispatchThreads", "drawPatches"}) {
                const auto at = line.find(std::string(": ") + name);
                if (at != std::string::npos)
                    seen.push_back(line.substr(at + 2));
            }
        }
        EXPECT_EQ(seen, c.expected) << c.draw;
    }
    const KRMtlRenderPipelineDescriptor state = standIn->pipelines().back();
    ASSERT_TRUE(state.tessellation.has_value());
    EXPECT_EQ(state.tessellation->partition, KRMtlTessellationPartition::FractionalOdd);
    EXPECT_EQ(state.tessellation->outputWinding, KRMtlWinding::Clockwise);
    EXPECT_FALSE(state.vertexDescriptor.has_value());
    EXPECT_EQ(static_cast<StandInFunction&>(*state.vertexFunction).name, "terrain_tes");
}

TEST_F(MetalPrograms, AMissingKernelIsReportedOnceAndItsDrawsDropped)
{
    auto terrain = program("terrain");
    KRRhiPipelineDesc desc;
    desc.program = terrain.get();
    desc.topology = KRRhiTopology::Patches;
    auto& pipeline = static_cast<KRMetalPipeline&>(device->pipeline(desc));
    testing::internal::CaptureStdout();
    EXPECT_EQ(pipeline.tessVertex(32).state, nullptr);
    EXPECT_EQ(pipeline.tessVertex(32).state, nullptr);
    EXPECT_EQ(pipeline.tessVertex(16).outputSize, 32u);
    EXPECT_EQ(pipeline.tessControl().outputSize, 16u);
    EXPECT_EQ(pipeline.tessControl().patchOutputSize, 24u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Metal] terrain.vs + terrain.fs + terrain.tcs + terrain.tes: no vertex kernel in the library\n");
    const auto kernels = standIn->kernels();
    ASSERT_FALSE(kernels.empty());
    const auto& indexed = kernels.front();
    ASSERT_TRUE(indexed.stageInput.has_value());
    EXPECT_EQ(indexed.stageInput->indexType, KRMtlIndexType::UInt16);
    EXPECT_EQ(indexed.stageInput->indexBufferIndex, 21);
}

} // namespace
} // namespace krtest
