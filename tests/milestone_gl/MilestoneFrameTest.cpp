// The sample world (tools/sample_world) drawn whole at 1280 x 720 with three creatures, one frame
// through the milestone harness, saved by KRScreenshot: it matches the golden image within 3/255 on
// 99.5 % of the pixels (run with KR_UPDATE_GOLDEN=1 to remake tests/milestone_gl/golden/, e.g.
// `KR_UPDATE_GOLDEN=1 xvfb-run -a -s "-screen 0 1280x800x24" build/test/tests/milestone_gl/tests_milestone_gl`).
// Besides: its sky is the sky drawn alone, each creature shows at its projected centre, the frame
// without world models equals that of the map without its trees, the object culling counted, and
// the GPU pass report names the objects, characters and post-processing.
#include "GLTestContext.h"

#include "platform/Camera.h"
#include "render/KRGpuTimeline.h"
#include "support/ChildProcess.h"
#include "support/GoldenImage.h"
#include "support/MilestoneFrame.h"
#include "support/ScriptedClock.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
using krtest::MilestoneFrame;
using krtest::RgbImage;

constexpr double kFrameTime = 1000.0;   // seconds on the scripted clock
constexpr int kGoldenTolerance = 3;
constexpr double kGoldenShare = 0.995;
constexpr int kSkyTolerance = 2;
// The top of the picture that shows only sky from the harness's camera.
constexpr int kSkyRows = 180;

class MilestoneRender : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_world.emplace();
        const krtest::ChildResult written = krtest::runChild(KR_SAMPLE_WORLD_TOOL, {.args = {s_world->path().string()}});
        ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    }
    static void TearDownTestSuite() { s_world.reset(); }

    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(MilestoneFrame::kWidth, MilestoneFrame::kHeight, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
    }

    // The renderers' log lines, kept from the console while an instance lives (also when a frame throws).
    class QuietLog {
    public:
        QuietLog() { testing::internal::CaptureStdout(); }
        ~QuietLog() { testing::internal::GetCapturedStdout(); }
        QuietLog(const QuietLog&) = delete;
        QuietLog& operator=(const QuietLog&) = delete;
    };

    // One frame of the sample world drawn with these options, as its screenshot file.
    fs::path draw(const MilestoneFrame::Options& options, const std::string& name,
                  std::optional<MilestoneFrame>* keep = nullptr)
    {
        const QuietLog quiet;
        std::optional<MilestoneFrame> local;
        std::optional<MilestoneFrame>& frame = keep ? *keep : local;
        frame.emplace(m_gl->device(), s_world->path() / "config.json", options);
        const std::string written = frame->draw(m_shots / name);
        EXPECT_FALSE(written.empty()) << "no screenshot in " << (m_shots / name);
        return written;
    }

    static RgbImage load(const fs::path& png)
    {
        RgbImage image = RgbImage::load(png);
        EXPECT_EQ(image.width, MilestoneFrame::kWidth) << png;
        EXPECT_EQ(image.height, MilestoneFrame::kHeight) << png;
        return image;
    }

    // Where failing comparisons leave their pictures: kept after the test for a look.
    static fs::path diffFolder()
    {
        return fs::path(testing::TempDir()) / "tarvok-milestone" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    static inline std::optional<krtest::TempDirectory> s_world;
    krtest::ScriptedClock m_clock{kFrameTime};
    krtest::TempDirectory m_shots;
    std::unique_ptr<krtest::GLTestContext> m_gl;
};

TEST_F(MilestoneRender, TheSampleWorldMatchesItsGoldenImage)
{
    const fs::path shot = draw({}, "whole");
    const krtest::GoldenComparison result =
        krtest::compareWithGolden(shot, krtest::sourcePath("tests/milestone_gl/golden/sample_world_1280x720.png"),
                                  kGoldenTolerance, kGoldenShare, diffFolder());
    EXPECT_TRUE(result.matches) << result.message;
}

TEST_F(MilestoneRender, TheSkyIsTheSkyDrawnAlone)
{
    const RgbImage whole = load(draw({}, "whole"));
    const RgbImage sky = load(draw({.creatures = 0, .ground = false, .objects = false}, "sky"));
    int worst = 0;
    for (int y = 0; y < kSkyRows; ++y)
        for (int x = 0; x < MilestoneFrame::kWidth; ++x) worst = std::max(worst, RgbImage::channelDifference(whole, sky, x, y));
    EXPECT_LE(worst, kSkyTolerance);
}

TEST_F(MilestoneRender, EachCreatureShowsAtItsProjectedCentre)
{
    std::optional<MilestoneFrame> frame;
    const RgbImage with = load(draw({}, "creatures", &frame));
    EXPECT_TRUE(frame->creatureShadowsDrawn());
    std::vector<glm::vec2> centres;
    for (const glm::vec3& centre : frame->creatureCentres()) centres.push_back(frame->toWindow(centre));
    frame.reset();
    const RgbImage without = load(draw({.creatures = 0}, "empty"));
    ASSERT_EQ(centres.size(), 3u);
    for (const glm::vec2& at : centres) {
        SCOPED_TRACE(testing::Message() << "creature at window " << at.x << ", " << at.y);
        ASSERT_GE(at.x, 0.0f);
        ASSERT_LT(at.x, MilestoneFrame::kWidth);
        ASSERT_GE(at.y, 0.0f);
        ASSERT_LT(at.y, MilestoneFrame::kHeight);
        EXPECT_GT(RgbImage::channelDifference(with, without, static_cast<int>(at.x), static_cast<int>(at.y)), 8);
    }
}

TEST_F(MilestoneRender, WithoutWorldModelsTheFrameIsThatOfTheMapWithoutItsTrees)
{
    const RgbImage modelsOff = load(draw({.creatures = 0, .worldModels = false}, "models-off"));
    const RgbImage treeless = load(draw({.creatures = 0, .mapObjects = false}, "treeless"));
    const RgbImage whole = load(draw({.creatures = 0}, "whole"));
    int worst = 0;
    std::size_t treePixels = 0;
    std::size_t apart = 0;
    glm::ivec2 low(100000), high(-1);
    for (int y = 0; y < MilestoneFrame::kHeight; ++y) {
        for (int x = 0; x < MilestoneFrame::kWidth; ++x) {
            const int off = RgbImage::channelDifference(modelsOff, treeless, x, y);
            worst = std::max(worst, off);
            if (off > 0) {
                ++apart;
                low = glm::min(low, glm::ivec2(x, y));
                high = glm::max(high, glm::ivec2(x, y));
            }
            treePixels += RgbImage::channelDifference(whole, treeless, x, y) > 8 ? 1 : 0;
        }
    }
    EXPECT_EQ(worst, 0) << apart << " pixels differ, from " << low.x << "," << low.y << " to " << high.x << "," << high.y;
    EXPECT_GT(treePixels, 0u) << "the whole frame shows no tree";
}

TEST_F(MilestoneRender, TheFrameCullsObjectsAndReportsItsGpuPasses)
{
    KRWorldModel::s_cull_total = KRWorldModel::s_cull_submitted = KRWorldModel::s_cull_sprites = 0;
    KRGpuTimeline::attach(&m_gl->device());
    KRGpuTimeline::setEnabled(true);
    {
        const QuietLog quiet;
        MilestoneFrame frame(m_gl->device(), s_world->path() / "config.json", {});
        for (int i = 0; i < KRGpuTimeline::kFrameSlots + 1; ++i) frame.draw(m_shots / "timeline");
    }
    testing::internal::CaptureStdout();
    KRGpuTimeline::report();
    const std::string report = testing::internal::GetCapturedStdout();
    KRGpuTimeline::setEnabled(false);
    KRGpuTimeline::attach(nullptr);

    EXPECT_GT(KRWorldModel::s_cull_total, 0u);
    EXPECT_GT(KRWorldModel::s_cull_submitted + KRWorldModel::s_cull_sprites, 0u);
    for (const char* pass : {"Objects", "Characters", "PostProcess"})
        EXPECT_NE(report.find("[GPUPass] " + std::string(pass) + " "), std::string::npos) << pass << " in\n" << report;
}

} // namespace
