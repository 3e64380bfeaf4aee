// What Metal programs bind beyond constants and plain textures, on the stand-in: textures sampled
// through the fragment stage's argument buffer, ray scenes and storage buffers (with the empty scene
// and the zero buffer in place of missing ones), the multisampled-target check of ray-tracing
// programs, the program dumps of KR_RHI_DUMP_PROGRAM, the KR_RHI_PROFILE counters, and kernels'
// textures counting as used.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalPipeline.h"
#include "rhi/metal/KRMetalShaderProgram.h"
#include "rhi/metal/KRMetalTopLevelAS.h"
#include "support/ScopedEnvironment.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;

nlohmann::json bindingsProgram(const std::string& stem, nlohmann::json variant)
{
    variant["defines"] = nlohmann::json::array();
    return {{"vs", stem + ".vs"}, {"fs", stem + ".fs"}, {"variants", {std::move(variant)}}};
}

// "traced": two textures in the argument buffer (one without a sampler), a depth texture at fragment slot 0, a scene at
// fragment buffer 3 and a storage buffer at 4 ("unlisted" has no slot in the fragment stage).
nlohmann::json tracedVariant()
{
    return {
        {"globals", {{"binding", 0}, {"size", 16}, {"members", {{{"name", "gain"}, {"type", "float"}, {"offset", 0}, {"size", 4}}}}}},
        {"metal",
         {{"vs", {{"entry", "lit_vs"}}},
          {"fs",
           {{"entry", "lit_fs"},
            {"buffers", {{"KRGlobals", 16}, {"scene", 3}, {"lights", 4}}},
            {"textures", {{"shadow", 0}}},
            {"argumentBuffer", {{"textures", {{"albedo", {{"texture", 0}, {"sampler", 1}}}, {"detail", {{"texture", 2}}}}}}}}}}},
        {"samplers", {{{"name", "albedo"}}, {{"name", "detail"}}, {{"name", "shadow"}, {"depth", true}}}},
        {"accelerationStructures", {{{"name", "scene"}}, {{"name", "unlisted"}}}},
        {"storageBuffers", {{{"name", "lights"}}}},
    };
}

// Tessellated: the vertex kernel samples "height", the control kernel "detail".
nlohmann::json sampledTerrainProgram()
{
    nlohmann::json record = bindingsProgram("terrain", {{"metal",
                                                         {{"vs", {{"entry", "lit_vs"}}},
                                                          {"fs", {{"entry", "lit_fs"}}},
                                                          {"vs.tess", {{"entry", "terrain_vs_tess"}, {"textures", {{"height", 0}}}}},
                                                          {"tcs", {{"entry", "terrain_tcs"}, {"textures", {{"detail", 0}}}}},
                                                          {"tes", {{"entry", "terrain_tes"}}}}},
                                                        {"samplers", {{{"name", "height"}}, {{"name", "detail"}}}}});
    record["tcs"] = "terrain.tcs";
    record["tes"] = "terrain.tes";
    return record;
}

// The named commands of the render encoders of the command buffers, "name arguments".
std::vector<std::string> renderCommandsNamed(const std::vector<MetalCommandBufferRecord>& buffers, const std::vector<std::string>& names)
{
    std::vector<std::string> lines;
    for (const MetalCommandBufferRecord& buffer : buffers) {
        for (const MetalEncoderRecord& encoder : buffer.encoders) {
            for (const MetalCommand& command : encoder.commands) {
                if (encoder.kind == "render" && std::find(names.begin(), names.end(), command.name) != names.end())
                    lines.push_back(command.name + " " + command.arguments);
            }
        }
    }
    return lines;
}

class MetalProgramBindings : public MetalFixture {
protected:
    void SetUp() override
    {
        standIn->steering().raytracing = true;
        standIn->steering().raytracingFromRender = true;
        standIn->steering().argumentBuffersTier2 = true;
        const nlohmann::json flat = {{"metal", {{"vs", {{"entry", "lit_vs"}}}, {"fs", {{"entry", "lit_fs"}}}}}};
        injectPrograms({bindingsProgram("traced", tracedVariant()), bindingsProgram("flat", flat), sampledTerrainProgram()},
                       {"lit_vs", "lit_fs", "terrain_tes"}, {{"terrain_vs_tess", 32, 0}, {"terrain_tcs", 16, 24}});
    }

    void TearDown() override
    {
        programs.clear();
        targets.clear();
        textures.clear();
        MetalFixture::TearDown();
    }

    KRMetalShaderProgram& program(const std::string& stem)
    {
        const KRRhiProgramDesc desc = stem == "terrain" ? KRRhiProgramDesc{"terrain.vs", "terrain.fs", "terrain.tcs", "terrain.tes", ""}
                                                        : KRRhiProgramDesc{stem + ".vs", stem + ".fs", "", "", ""};
        programs.push_back(device->createProgram(desc));
        return static_cast<KRMetalShaderProgram&>(*programs.back());
    }

    KRRhiPipeline& pipelineOf(KRMetalShaderProgram& shader)
    {
        KRRhiPipelineDesc desc;
        desc.program = &shader;
        desc.topology = shader.tessellated() ? KRRhiTopology::Patches : KRRhiTopology::Triangles;
        return device->pipeline(desc);
    }

    KRRhiTexture& texture(const char* label, int samples = 1, KRRhiFormat format = KRRhiFormat::RGBA8)
    {
        KRRhiTextureDesc desc;
        desc.format = format;
        desc.width = 8;
        desc.height = 8;
        desc.samples = samples;
        desc.usage = KRRhiUsageColor;
        textures.push_back(device->createTexture(desc, label));
        return *textures.back();
    }

    KRRhiRenderTarget& target(int samples = 1, KRRhiFormat depth = KRRhiFormat::None)
    {
        KRRhiRenderTargetDesc desc;
        desc.colorCount = 1;
        desc.color[0].texture = &texture("Colour", samples);
        desc.depthFormat = depth;
        desc.samples = samples;
        targets.push_back(device->createRenderTarget(desc, "Target"));
        return *targets.back();
    }

    // A pass of that name into the target drawing each pipeline once.
    void drawPass(KRRhiRenderTarget& into, const char* name, const std::vector<KRRhiPipeline*>& pipelines)
    {
        KRRhiPassDesc pass;
        pass.target = &into;
        pass.label = name;
        device->cmd().beginPass(pass);
        for (KRRhiPipeline* pipeline : pipelines) {
            device->cmd().setPipeline(*pipeline);
            device->cmd().draw(3, 1, 0);
        }
        device->cmd().endPass();
    }

    std::vector<MetalCommandBufferRecord> commitsSince(std::size_t first) const
    {
        const auto commits = standIn->commits();
        return {commits.begin() + static_cast<std::ptrdiff_t>(first), commits.end()};
    }

    std::vector<std::unique_ptr<KRRhiShaderProgram>> programs;
    std::vector<std::unique_ptr<KRRhiTexture>> textures;
    std::vector<std::unique_ptr<KRRhiRenderTarget>> targets;
};

TEST_F(MetalProgramBindings, ArgumentBufferTexturesAreWrittenIntoARegionOfTheRingForEachDraw)
{
    ASSERT_NE(create(), nullptr);
    KRMetalShaderProgram& traced = program("traced");
    ASSERT_NE(traced.argumentEncoder(), nullptr);
    EXPECT_EQ(static_cast<StandInArgumentEncoder&>(*traced.argumentEncoder()).bufferIndex, 21);
    EXPECT_EQ(program("flat").argumentEncoder(), nullptr);
    traced.bindTexture("albedo", &texture("Albedo"));
    KRRhiRenderTarget& into = target();
    KRRhiPipeline& pipeline = pipelineOf(traced);

    const struct {
        std::size_t alignment;
        std::uint64_t expectedAlignment;
    } cases[] = {{16, 256}, {1024, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        standIn->steering().argumentBufferAlignment = c.alignment;
        const std::size_t written = standIn->argumentCommands().size();
        const std::size_t committed = standIn->commits().size();
        drawPass(into, "Main", {&pipeline, &pipeline});
        metal()->flush();

        const auto arguments = standIn->argumentCommands();
        ASSERT_EQ(arguments.size(), written + 8);
        std::vector<std::uint64_t> regions;
        std::vector<std::string> lines;
        for (std::size_t i = written; i < arguments.size(); ++i) {
            if (arguments[i].name == "setArgumentBuffer") {
                const std::string& at = arguments[i].arguments;
                ASSERT_EQ(at.rfind("Upload ring+", 0), 0u) << at;
                regions.push_back(std::stoull(at.substr(at.find('+') + 1)));
            } else {
                lines.push_back(arguments[i].name + " " + arguments[i].arguments);
            }
        }
        ASSERT_EQ(regions.size(), 2u);
        EXPECT_EQ(regions[0] % c.expectedAlignment, 0u);
        EXPECT_EQ(regions[1] % c.expectedAlignment, 0u);
        EXPECT_GE(regions[1], regions[0] + standIn->steering().argumentBufferLength);
        const std::vector<std::string> perDraw = {"setTexture Albedo at 0", "setSamplerState at 1", "setTexture Stand-in 2D float at 2"};
        EXPECT_THAT(lines, ElementsAre(perDraw[0], perDraw[1], perDraw[2], perDraw[0], perDraw[1], perDraw[2]));
        EXPECT_THAT(renderCommandsNamed(commitsSince(committed), {"useResource", "setFragmentBuffer", "setFragmentBufferOffset", "setFragmentTexture"}),
                    ElementsAre(::testing::StartsWith("setFragmentBuffer Upload ring+"), // the constants at 16
                                "useResource Albedo for read fragment", "useResource Stand-in 2D float for read fragment",
                                "setFragmentTexture Stand-in 2D depth float at 0",
                                "setFragmentBuffer Upload ring+" + std::to_string(regions[0]) + " at 21",
                                "setFragmentBuffer Zero buffer+0 at 4", "useResource Albedo for read fragment",
                                "useResource Stand-in 2D float for read fragment",
                                "setFragmentBufferOffset " + std::to_string(regions[1]) + " at 21"));
    }
}

TEST_F(MetalProgramBindings, ScenesAndStorageBuffersReadTheirObjectsOrTheEmptySceneAndTheZeroBuffer)
{
    ASSERT_NE(create(), nullptr);
    KRMetalShaderProgram& traced = program("traced");
    ASSERT_EQ(traced.scenes().size(), 1u);
    EXPECT_EQ(traced.scenes()[0].slot, 3);
    ASSERT_EQ(traced.storage().size(), 1u);
    EXPECT_EQ(traced.storage()[0].slot, 4);
    KRRhiPipeline& pipeline = pipelineOf(traced);
    KRRhiRenderTarget& into = target();
    KRRhiBufferDesc vertexDesc;
    vertexDesc.size = 36;
    auto vertices = device->createBuffer(vertexDesc, nullptr, "Vertices");
    KRRhiGeometryDesc geometry;
    geometry.vertices = vertices.get();
    geometry.vertexStride = 12;
    geometry.vertexCount = 3;
    auto rock = device->createBottomLevelAS(&geometry, 1, "Rock");
    auto tree = device->createBottomLevelAS(&geometry, 1, "Tree");
    auto scene = device->createTopLevelAS(4, "Scene");
    const KRRhiInstance instances[] = {{rock.get(), glm::mat4(1.0f), 1, 0xff}, {tree.get(), glm::mat4(1.0f), 2, 0xff}};
    const float lightData[4] = {1, 2, 3, 4};
    auto lights = device->createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof lightData}, lightData, "Lights");
    KRRhiCommandList& cmd = device->cmd();
    cmd.buildTopLevel(*scene, instances, 2);
    const std::string emptyScene = "setFragmentAccelerationStructure Empty ray scene 0 at 3";
    const std::string placeholder = "useResources " + static_cast<StandInAccelerationStructure&>(*metal()->emptyScene().instancedStructures()[0]).label
        + " for read fragment";
    metal()->flush();

    const struct {
        const char* step;
        std::function<void()> before;
        std::vector<std::string> expected;
    } steps[] = {
        {"nothing bound", [] {}, {emptyScene, placeholder, "setFragmentBuffer Zero buffer+0 at 4"}},
        {"both bound",
         [&] {
             traced.bindAccelerationStructure("scene", scene.get());
             traced.bindStorageBuffer("lights", lights.get());
         },
         {"setFragmentAccelerationStructure Scene 0 at 3", "useResources Rock 0, Tree 0 for read fragment", "setFragmentBuffer Lights+0 at 4"}},
        {"unchanged", [] {}, {}},
        {"scene rebuilt", [&] { cmd.buildTopLevel(*scene, instances, 1); }, {"useResources Rock 0 for read fragment"}},
        {"buffer destroyed", [&] { lights.reset(); }, {"setFragmentBuffer Zero buffer+0 at 4"}},
        {"scene destroyed", [&] { scene.reset(); }, {emptyScene}},
    };
    const std::size_t committed = standIn->commits().size();
    KRRhiPassDesc pass;
    pass.target = &into;
    cmd.beginPass(pass);
    cmd.setPipeline(pipeline);
    for (const auto& s : steps) {
        s.before();
        cmd.draw(3, 1, 0);
    }
    cmd.endPass();
    metal()->flush();
    const auto seen = renderCommandsNamed(commitsSince(committed), {"setFragmentAccelerationStructure", "useResources", "setFragmentBuffer",
                                                                    "setFragmentBufferOffset", "drawPrimitives"});
    std::vector<std::vector<std::string>> perDraw(1);
    for (const std::string& line : seen) {
        if (line.rfind("drawPrimitives", 0) == 0)
            perDraw.emplace_back();
        else if (line.find(" at 16") == std::string::npos && line.find(" at 21") == std::string::npos) // constants, argument buffer
            perDraw.back().push_back(line);
    }
    ASSERT_EQ(perDraw.size(), std::size(steps) + 1);
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(perDraw[i], steps[i].expected) << steps[i].step;
}

TEST_F(MetalProgramBindings, ARayTracingProgramIsNotDrawnIntoAMultisampledTarget)
{
    standIn->steering().sampleCounts = {1, 4};
    ASSERT_NE(create(), nullptr);
    KRRhiPipeline& traced = pipelineOf(program("traced"));
    KRRhiPipeline& flat = pipelineOf(program("flat"));
    const struct {
        const char* draw;
        int samples;
        KRRhiPipeline* pipeline;
        int draws;
        const char* printed;
    } cases[] = {
        {"traced, 4 samples", 4, &traced, 0,
         "[Metal] traced.vs + traced.fs was drawn into a multisampled target (4 samples), where Metal cannot trace its rays; the draw is dropped\n"},
        {"traced, 4 samples again", 4, &traced, 0, ""},
        {"traced, 1 sample", 1, &traced, 2, ""},
        {"flat, 4 samples", 4, &flat, 2, ""},
    };
    for (const auto& c : cases) {
        KRRhiRenderTarget& into = target(c.samples);
        const std::size_t committed = standIn->commits().size();
        testing::internal::CaptureStdout();
        drawPass(into, "Main", {c.pipeline, c.pipeline});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.draw;
        metal()->flush();
        EXPECT_EQ(renderCommandsNamed(commitsSince(committed), {"drawPrimitives"}).size(), static_cast<std::size_t>(c.draws)) << c.draw;
    }
}

TEST_F(MetalProgramBindings, ProgramsAreDumpedOncePerPassNameWhenTheirNameMatches)
{
    const std::string tracedDump = "[Metal] program traced.vs + traced.fs: 256 bytes of constants\n"
                                   "[Metal]   +0 gain = 0.5\n"
                                   "[Metal]   sampler albedo vs -1 fs -1 ab 0 Albedo\n"
                                   "[Metal]   sampler detail vs -1 fs -1 ab 2 UNBOUND\n"
                                   "[Metal]   sampler shadow vs -1 fs 0 ab -1 UNBOUND\n";
    const std::string flatDump = "[Metal] program flat.vs + flat.fs: 0 bytes of constants\n";
    const std::string main = "[Metal]   pass Main target 8x8 colours 1 depth 252 samples 1\n";
    const std::string shadows = "[Metal]   pass Shadows target 8x8 colours 1 depth 252 samples 1\n";
    const struct {
        const char* filter; // null: the switch is not set
        std::string printed;
    } cases[] = {
        {nullptr, ""},
        {"", tracedDump + main + flatDump + main + tracedDump + shadows},
        {"traced", tracedDump + main + tracedDump + shadows},
        {"flat.fs", flatDump + main},
        {"lit", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter ? c.filter : "unset");
        ScopedEnvironment environment;
        if (c.filter)
            environment.set("KR_RHI_DUMP_PROGRAM", c.filter);
        else
            environment.unset("KR_RHI_DUMP_PROGRAM");
        TearDown();
        standIn = std::make_shared<MetalStandIn>();
        SetUp();
        ASSERT_NE(create(), nullptr);
        KRMetalShaderProgram& traced = program("traced");
        traced.setFloat("gain", 0.5f);
        traced.bindTexture("albedo", &texture("Albedo"));
        KRRhiPipeline& tracedPipeline = pipelineOf(traced);
        KRRhiPipeline& flatPipeline = pipelineOf(program("flat"));
        KRRhiRenderTarget& into = target(1, KRRhiFormat::Depth32F);
        testing::internal::CaptureStdout();
        drawPass(into, "Main", {&tracedPipeline, &flatPipeline, &tracedPipeline});
        drawPass(into, "Main", {&tracedPipeline});
        drawPass(into, "Shadows", {&tracedPipeline});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST_F(MetalProgramBindings, ProfilingCountsDrawsEncodersSplitsAndTessellatedDrawsOnlyWhenSwitchedOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "KR_RHI_PROFILE set" : "KR_RHI_PROFILE unset");
        ScopedEnvironment environment;
        if (on)
            environment.set("KR_RHI_PROFILE", "");
        else
            environment.unset("KR_RHI_PROFILE");
        TearDown();
        standIn = std::make_shared<MetalStandIn>();
        SetUp();
        ASSERT_NE(create(), nullptr);
        KRRhiPipeline& flat = pipelineOf(program("flat"));
        KRMetalShaderProgram& terrain = program("terrain");
        KRRhiPipeline& patches = pipelineOf(terrain);
        KRRhiRenderTarget& into = target();
        KRRhiTexture& colour = *into.desc().color[0].texture;
        const std::vector<std::uint8_t> pixels(8 * 8 * 4, 0);
        metal()->flush();
        KRMetalCommandList::Counters& counters = metal()->commandList().counters();
        counters = {};

        KRRhiCommandList& cmd = device->cmd();
        KRRhiPassDesc pass;
        pass.target = &into;
        cmd.beginPass(pass);           // encoder 1
        cmd.setPipeline(flat);
        cmd.draw(3, 1, 0);             // draw 1
        colour.upload(0, 0, pixels.data(), pixels.size()); // a copy of a texture in use: split 1
        cmd.draw(3, 1, 0);             // encoder 2, draw 2
        cmd.setPipeline(patches);
        cmd.draw(3, 1, 0);             // kernels in the prologue, draw 3
        terrain.bindTexture("detail", &colour);
        cmd.draw(3, 1, 0);             // kernels in order: split 2, encoder 3, draw 4
        cmd.endPass();
        metal()->flush();              // a mid-frame flush

        const std::uint64_t k = on ? 1 : 0;
        EXPECT_EQ(counters.draws, 4 * k);
        EXPECT_EQ(counters.renderEncoders, 3 * k);
        EXPECT_EQ(counters.splits, 2 * k);
        EXPECT_EQ(counters.tessellatedDraws, 2 * k);
        EXPECT_EQ(counters.tessellatedInOrder, 1 * k);
        EXPECT_EQ(counters.midFrameFlushes, 1 * k);
        EXPECT_EQ(metal()->commandList().profiling(), on);
    }
}

TEST_F(MetalProgramBindings, TheProfileLineGivesTheCountsAFrameEvery600FramesAndAtTeardown)
{
    ScopedEnvironment environment;
    environment.set("KR_RHI_PROFILE", "1");
    ASSERT_NE(create(), nullptr);
    KRRhiPipeline& flat = pipelineOf(program("flat"));
    KRRhiRenderTarget& into = target();
    const auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            drawPass(into, "Main", {&flat, &flat});
            device->swapchain().present(1.0f);
        }
    };
    testing::internal::CaptureStdout();
    frames(600);
    const std::string first = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    frames(3);
    metal()->flush();
    TearDown();
    const std::string rest = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, "[Metal] over 600 frames: 2 draws, 1 render encoders, 0 splits, 0 prologue uploads, 0 tessellated draws (0 in order) "
                     "a frame; mid-frame flushes 0\n");
    EXPECT_EQ(rest, "[Metal] over 3 frames: 2 draws, 1 render encoders, 0 splits, 0 prologue uploads, 0 tessellated draws (0 in order) a frame; "
                    "mid-frame flushes 1\n");
}

// Kernels in the prologue run before the whole frame, so their reading does not keep later kernels
// out of it. Kernels that run in order read their textures in the frame: a later upload of one of
// them must follow them rather than go into the prologue.
TEST_F(MetalProgramBindings, TexturesOfKernelsRunInOrderCountAsUsedSoLaterUploadsFollowThem)
{
    ASSERT_NE(create(), nullptr);
    KRMetalShaderProgram& terrain = program("terrain");
    KRRhiPipeline& patches = pipelineOf(terrain);
    KRRhiRenderTarget& drawn = target();
    KRRhiRenderTarget& into = target();
    KRRhiTexture& height = texture("Height");
    terrain.bindTexture("height", &height);
    terrain.bindTexture("detail", drawn.desc().color[0].texture);
    metal()->flush();
    const std::size_t committed = standIn->commits().size();

    drawPass(into, "Terrain", {&patches, &patches});
    drawPass(drawn, "Detail", {}); // the control kernel's texture is drawn into
    drawPass(into, "Terrain again", {&patches});
    const std::vector<std::uint8_t> pixels(8 * 8 * 4, 7);
    height.upload(0, 0, pixels.data(), pixels.size());
    metal()->flush();

    std::vector<std::string> order;
    for (const MetalCommandBufferRecord& buffer : commitsSince(committed)) {
        for (const MetalEncoderRecord& encoder : buffer.encoders) {
            for (const MetalCommand& command : encoder.commands) {
                const bool heightUpload = command.name == "copyBufferToTexture" && command.arguments.find("Height") != std::string::npos;
                if (command.name == "dispatchThreads" || heightUpload)
                    order.push_back(encoder.label + ": " + command.name);
            }
        }
    }
    const std::string prologue = "Tessellation kernels: dispatchThreads";
    const std::string inOrder = "Tessellation (in order): dispatchThreads";
    EXPECT_THAT(order, ElementsAre(prologue, prologue, prologue, prologue, inOrder, inOrder, "Copies: copyBufferToTexture"));
}

} // namespace
} // namespace krtest
