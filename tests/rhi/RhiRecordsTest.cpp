// Sizes of formats and mip levels, state comparison, and naming and choosing back ends.
#include <gtest/gtest.h>

#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiTypes.h"
#include "support/ScopedEnvironment.h"

namespace {

TEST(RhiFormats, MipSizesCountBlocksForCompressedFormatsAndPixelsOtherwise)
{
    const struct {
        KRRhiFormat format;
        int width, height;
        std::uint64_t bytes;
    } cases[] = {
        {KRRhiFormat::BC1, 1, 1, 8},         {KRRhiFormat::BC3, 5, 4, 32},        {KRRhiFormat::RGBA8, 0, 0, 4},
        {KRRhiFormat::RGB8, 2, 2, 12},       {KRRhiFormat::SRGB8, 2, 2, 12},      {KRRhiFormat::BC4, 8, 8, 32},
        {KRRhiFormat::BC5, 4, 4, 16},        {KRRhiFormat::RGBA16F, 3, 3, 72},    {KRRhiFormat::RGBA32F, 2, 1, 32},
        {KRRhiFormat::None, 4, 4, 0},        {static_cast<KRRhiFormat>(23), 4, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KRRhiMipSizeBytes(c.format, c.width, c.height), c.bytes)
            << static_cast<int>(c.format) << " at " << c.width << "x" << c.height;
}

TEST(RhiFormats, BytesPerUnitAndCompressionFollowTheFormatTable)
{
    EXPECT_EQ(KRRhiFormatBytesPerUnit(KRRhiFormat::None), 0);
    EXPECT_EQ(KRRhiFormatBytesPerUnit(static_cast<KRRhiFormat>(23)), 0);
    EXPECT_EQ(KRRhiFormatBytesPerUnit(static_cast<KRRhiFormat>(-1)), 0);
    EXPECT_EQ(KRRhiFormatBytesPerUnit(KRRhiFormat::RGB32F), 12);
    EXPECT_EQ(KRRhiFormatBytesPerUnit(KRRhiFormat::BC3SRGB), 16);
    EXPECT_FALSE(KRRhiFormatIsCompressed(KRRhiFormat::Depth32F));
    EXPECT_TRUE(KRRhiFormatIsCompressed(KRRhiFormat::BC1));
    EXPECT_TRUE(KRRhiFormatIsCompressed(KRRhiFormat::BC5));
    EXPECT_FALSE(KRRhiFormatIsCompressed(static_cast<KRRhiFormat>(23)));
}

TEST(RhiFormats, FixedFunctionStatesCompareEveryField)
{
    KRRhiFixedFunction a;
    KRRhiFixedFunction b;
    EXPECT_TRUE(a == b);
    b.lineWidth = 1.5f;
    EXPECT_FALSE(a == b);
    b = a;
    b.depth.compare = KRRhiCompare::Greater;
    EXPECT_FALSE(a == b);
    b = a;
    b.depthBias = std::nanf("");
    a.depthBias = std::nanf("");
    EXPECT_FALSE(a == b); // a NaN never matches, so such a state is always sent again
}

TEST(RhiBackends, NamesParseInAnyLetterCaseAndNothingElse)
{
    const struct {
        const char* name;
        bool known;
        KRRhiBackend backend;
    } cases[] = {
        {"OpenGL", true, KRRhiBackend::opengl}, {"METAL", true, KRRhiBackend::metal}, {"null", true, KRRhiBackend::null},
        {"d3d11", true, KRRhiBackend::d3d11},   {"D3D12", true, KRRhiBackend::d3d12}, {"gl", false, KRRhiBackend::d3d11},
        {" metal", false, KRRhiBackend::d3d11}, {"d3d9", false, KRRhiBackend::d3d11}, {"", false, KRRhiBackend::d3d11},
    };
    for (const auto& c : cases) {
        KRRhiBackend parsed = KRRhiBackend::d3d11;
        EXPECT_EQ(KRRhiParseBackend(c.name, parsed), c.known) << c.name;
        EXPECT_EQ(parsed, c.backend) << c.name;
    }
    EXPECT_STREQ(KRRhiBackendName(static_cast<KRRhiBackend>(9)), "opengl");
    EXPECT_STREQ(KRRhiBackendName(KRRhiBackend::d3d12), "d3d12");
}

TEST(RhiBackends, OnlyOpenGLAndNullAreAvailableInThisBuild)
{
    EXPECT_TRUE(KRRhiBackendAvailable(KRRhiBackend::opengl));
    EXPECT_TRUE(KRRhiBackendAvailable(KRRhiBackend::null));
    EXPECT_FALSE(KRRhiBackendAvailable(KRRhiBackend::metal));
    EXPECT_FALSE(KRRhiBackendAvailable(KRRhiBackend::d3d12));
    EXPECT_FALSE(KRRhiBackendAvailable(KRRhiBackend::d3d11));
    EXPECT_EQ(KRRhiMinimumRequirements(), std::vector<std::string>{"OpenGL 4.1"});
}

// Creates a device for the back end and returns what was printed; device tells whether one was made.
std::string createAndCapture(KRRhiBackend backend, bool& made)
{
    KRRhiDeviceDesc desc;
    desc.backend = backend;
    testing::internal::CaptureStdout();
    auto device = KRRhiCreateDevice(desc);
    std::fflush(stdout);
    made = device != nullptr;
    return testing::internal::GetCapturedStdout();
}

TEST(RhiBackends, BackEndsNotInThisBuildGiveNoDeviceAndSaySo)
{
    for (KRRhiBackend backend : {KRRhiBackend::d3d12, KRRhiBackend::d3d11, KRRhiBackend::metal}) {
        bool made = true;
        const std::string out = createAndCapture(backend, made);
        EXPECT_FALSE(made);
        EXPECT_EQ(out, std::string("[RHI] renderer \"") + KRRhiBackendName(backend) + "\" is not in this build\n");
    }
}

TEST(RhiBackends, RefusalListNamesWholeBackEndsCaseSensitively)
{
    const struct {
        const char* refuse;
        bool nullRefused;
    } cases[] = {{"metal,null", true}, {"null", true}, {"Null", false}, {"nul", false}, {"opengl, null", false}};
    for (const auto& c : cases) {
        krtest::ScopedEnvironment environment;
        environment.set("KR_RHI_REFUSE", c.refuse);
        bool made = false;
        const std::string out = createAndCapture(KRRhiBackend::null, made);
        EXPECT_EQ(made, !c.nullRefused) << c.refuse;
        EXPECT_EQ(out, c.nullRefused ? "[RHI] renderer \"null\" refused (KR_RHI_REFUSE)\n" : "") << c.refuse;
    }
}

TEST(RhiBackends, RefusingOtherBackEndsLeavesOpenGLAlone)
{
    krtest::ScopedEnvironment environment;
    environment.set("KR_RHI_REFUSE", "metal,null");
    bool made = true;
    const std::string out = createAndCapture(KRRhiBackend::opengl, made); // no window: fails for that reason only
    EXPECT_FALSE(made);
    EXPECT_EQ(out.find("refused"), std::string::npos) << out;
    environment.set("KR_RHI_REFUSE", "opengl");
    EXPECT_EQ(createAndCapture(KRRhiBackend::opengl, made), "[RHI] renderer \"opengl\" refused (KR_RHI_REFUSE)\n");
}

} // namespace
