// The shader manifest: program keys, variant lookup, blob ranges, and the wrapper's warning.
#include <gtest/gtest.h>

#include "rhi/KRRhiShaderArtefacts.h"
#include "rhi/ShaderProgram.h"
#include "rhi/null/KRRhiNullDevice.h"

namespace {

const char* manifest = R"({
  "tool": "kr_shadercc-1",
  "programs": [
    {"name": "dinosaur", "vs": "dinosaur.vs", "fs": "dinosaur.fs", "tcs": "dinosaur.tcs", "tes": "dinosaur.tes",
     "variants": [{"defines": ["USE_TESSELLATION"], "blobs": {"metallib": {"offset": 16, "size": 8}}}]},
    {"name": "solid", "vs": "ui/solid.vs", "fs": "ui/solid.fs",
     "variants": [{"defines": []}, {"defines": ["USE_RAY_QUERY", "LOW_QUALITY"]}]}
  ]})";

TEST(ShaderArtefacts, KeysSortDefinesAndKeepPathsWithoutAKey)
{
    const auto key = KRRhiShaderArtefacts::keyFor("shaders/ui/solid.vs", "/opt/elsewhere/x.fs", "", "",
                                                  "#define USE_RAY_QUERY 1\n#define LOW_QUALITY\nint x;\n");
    EXPECT_EQ(key.vs, "ui/solid.vs");
    EXPECT_EQ(key.fs, "/opt/elsewhere/x.fs");
    EXPECT_EQ(key.defines, (std::vector<std::string>{"LOW_QUALITY", "USE_RAY_QUERY"}));
    EXPECT_EQ(KRRhiShaderArtefacts::describe(key), "ui/solid.vs + /opt/elsewhere/x.fs [LOW_QUALITY USE_RAY_QUERY]");
    EXPECT_EQ(KRRhiShaderArtefacts::describe(KRRhiShaderArtefacts::keyFor("shaders/a.vs", "shaders/a.fs", "", "", "")),
              "a.vs + a.fs");
    EXPECT_EQ(KRRhiShaderArtefacts::describe(KRRhiShaderArtefacts::keyFor("shaders/d.vs", "shaders/d.fs", "shaders/d.tcs",
                                                                           "shaders/d.tes", "#define B\n#define A\n")),
              "d.vs + d.fs + d.tcs + d.tes [A B]");
}

TEST(ShaderArtefacts, VariantsAreFoundWithOrWithoutTheirTessellationStages)
{
    std::vector<std::uint8_t> pack(64);
    KRRhiShaderArtefacts::inject(manifest, pack.data(), pack.size());
    ASSERT_TRUE(KRRhiShaderArtefacts::available());
    const auto* full = KRRhiShaderArtefacts::find(KRRhiShaderArtefacts::keyFor(
        "shaders/dinosaur.vs", "shaders/dinosaur.fs", "shaders/dinosaur.tcs", "shaders/dinosaur.tes", "#define USE_TESSELLATION 1"));
    const auto* short_ = KRRhiShaderArtefacts::find(
        KRRhiShaderArtefacts::keyFor("shaders/dinosaur.vs", "shaders/dinosaur.fs", "", "", "#define USE_TESSELLATION 1"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full, short_);
    EXPECT_EQ(KRRhiShaderArtefacts::blob(&(*full)["blobs"]["metallib"]), std::make_pair<const std::uint8_t*>(pack.data() + 16, 8ul));
    EXPECT_EQ(KRRhiShaderArtefacts::find(KRRhiShaderArtefacts::keyFor("shaders/dinosaur.vs", "shaders/dinosaur.fs", "", "", "")), nullptr);
    ASSERT_NE(KRRhiShaderArtefacts::topLevel("tool"), nullptr);
    EXPECT_EQ(KRRhiShaderArtefacts::topLevel("metalBackend"), nullptr);
}

TEST(ShaderArtefacts, BlobRangesMustLieInsideThePackWithoutWrapping)
{
    std::vector<std::uint8_t> pack(4688736);
    KRRhiShaderArtefacts::inject(manifest, pack.data(), pack.size());
    const auto range = [](std::uint64_t offset, std::uint64_t size) {
        const nlohmann::json reference = {{"offset", offset}, {"size", size}};
        return KRRhiShaderArtefacts::blob(&reference);
    };
    const std::uint64_t all = ~std::uint64_t{0};
    EXPECT_EQ(range(4671008, 17720), std::make_pair<const std::uint8_t*>(pack.data() + 4671008, 17720ul));
    EXPECT_EQ(range(4671008, 17729).first, nullptr);
    EXPECT_EQ(range(16, all - 7).first, nullptr) << "offset + size wraps to 8";
    EXPECT_EQ(range(all - 3, 16).first, nullptr) << "offset + size wraps to 12";
    EXPECT_EQ(range(100, all), std::make_pair<const std::uint8_t*>(pack.data() + 100, pack.size() - 100));
    EXPECT_EQ(range(100, 0).first, nullptr);
    const nlohmann::json notAnObject = 5;
    EXPECT_EQ(KRRhiShaderArtefacts::blob(&notAnObject).first, nullptr);
    EXPECT_EQ(KRRhiShaderArtefacts::blob(nullptr).first, nullptr);
}

TEST(ShaderArtefacts, AnUnreadableManifestIsLoggedAndFindsNothing)
{
    testing::internal::CaptureStdout();
    KRRhiShaderArtefacts::inject("{ not json", nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("[ShaderArtefacts] manifest unreadable: ", 0), 0u);
    EXPECT_FALSE(KRRhiShaderArtefacts::available());
    EXPECT_EQ(KRRhiShaderArtefacts::topLevel("tool"), nullptr);
}

TEST(ShaderProgramWrapper, WarnsOncePerVariantMissingFromTheManifest)
{
    KRRhiShaderArtefacts::inject(manifest, nullptr, 0);
    KRRhiNullDevice device({});
    testing::internal::CaptureStdout();
    ShaderProgram first(device, "shaders/fog.vs", "shaders/fog.fs", "", "#define A 1\n");
    ShaderProgram second(device, "shaders/fog.vs", "shaders/fog.fs", "", "#define A 1\n");
    ShaderProgram known(device, "shaders/ui/solid.vs", "shaders/ui/solid.fs", "", "#define LOW_QUALITY\n#define USE_RAY_QUERY\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Shader] not in programs.json, so not built for the other backends: fog.vs + fog.fs [A]\n");
    EXPECT_NE(first.program, nullptr);
    EXPECT_FALSE(first.impactsCleared);

    KRRhiShaderArtefacts::inject("", nullptr, 0); // this build's empty manifest
    testing::internal::CaptureStdout();
    ShaderProgram unlisted(device, "shaders/other.vs", "shaders/other.fs", "", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
