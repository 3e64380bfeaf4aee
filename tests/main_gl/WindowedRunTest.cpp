// A windowed run of the sample world: the scripted run's screenshots show the map's day sky in
// their upper half, upright, and the program ends cleanly at the scripted time.
#include "support/ChildProcess.h"
#include "support/DisplayRequirement.h"
#include "support/TempDirectory.h"

#include <stb_image.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using Pixel = std::array<int, 3>;

// The sample world's day sky colour.
constexpr Pixel kDaySky = {130, 170, 230};
constexpr int kSkyTolerance = 40;

int difference(const Pixel& a, const Pixel& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

TEST(WindowedRun, ScreenshotsShowTheDaySkyAndTheRunEndsCleanly)
{
    if (const std::string missing = krtest::missingDisplay(); !missing.empty())
        KR_DISPLAY_MISSING(missing);
    krtest::TempDirectory world;
    krtest::TempDirectory home;
    krtest::TempDirectory shots;
    ASSERT_EQ(krtest::runChild(KR_SAMPLE_WORLD_TOOL, {.args = {world.path().string()}}).exitCode, 0);

    krtest::ChildOptions child;
    child.args = {"--skip-menu", "--config", (world / "config.json").string()};
    child.env["HOME"] = home.path().string();
    child.env["XDG_DATA_HOME"] = (home / "data").string();
    child.env["XDG_CACHE_HOME"] = (home / "cache").string();
    child.env["KR_SCREENSHOT_DIR"] = shots.path().string();
    child.env["KR_SCREENSHOT_AFTER"] = "1,2";
    child.env["KR_EXIT_AFTER"] = "3";
    // A hang still ends in a crash report, but a first frame that compiles its programs slowly on a busy
    // machine is no hang.
    child.env["KR_WATCHDOG_SECONDS"] = "20";
    const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
    const std::string log = krtest::readFile(home / "data" / "Tarvok" / "console.log");
    ASSERT_EQ(result.exitCode, 0) << log << result.out << result.err;
    EXPECT_THAT(log, ::testing::HasSubstr("[Shutdown] Clean exit - returning from main().\n"));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("GL error")));

    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(shots.path()))
        pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 2u) << log;
    for (const fs::path& picture : pictures) {
        SCOPED_TRACE(picture.string());
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load(picture.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(pixels, nullptr);
        const auto at = [&](int x, int y) {
            const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
            return Pixel{p[0], p[1], p[2]};
        };
        int worst = 0;
        for (int y = 0; y < height / 2 - 2; y += 7)
            for (int x = 0; x < width; x += 7)
                worst = std::max(worst, difference(at(x, y), kDaySky));
        EXPECT_LE(worst, kSkyTolerance) << "top left " << at(0, 0)[0] << "," << at(0, 0)[1] << "," << at(0, 0)[2];
        stbi_image_free(pixels);
    }
}

TEST(WindowedRun, ADriverBelowTheRequiredOpenGLEndsStartUpWithStatusOne)
{
    if (const std::string missing = krtest::missingDisplay(); !missing.empty())
        KR_DISPLAY_MISSING(missing);
    krtest::TempDirectory home;
    krtest::ChildOptions child;
    child.args = {"--skip-menu"};
    child.env["HOME"] = home.path().string();
    child.env["XDG_DATA_HOME"] = (home / "data").string();
    child.env["MESA_GL_VERSION_OVERRIDE"] = "3.3";
    child.env["KR_EXIT_AFTER"] = "1";
    const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
    const std::string log = krtest::readFile(home / "data" / "Tarvok" / "console.log");
    EXPECT_EQ(result.exitCode, 1) << log << result.out << result.err;
    EXPECT_THAT(log, ::testing::HasSubstr("[Startup] FATAL: ")) << log;
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("[Shutdown] Clean exit"))) << log;
}

} // namespace
