// The graphics-requirement texts byte for byte: the driver summary, the dialog message with its
// two kinds of advice, and the software-rasteriser test; and the message from the real probe in a
// process whose window system does not start.
#include "render/KRGraphicsRequirement.h"

#include <gtest/gtest.h>

#include "rhi/KRRhiBackends.h"
#include "support/ScopedEnvironment.h"

namespace graphics_requirement_test {

KRRhiDriverReport report(int major, int minor, bool core, std::string version, std::string renderer, std::string vendor)
{
    return {major, minor, core, std::move(version), std::move(renderer), std::move(vendor)};
}

const std::string kMakersDriver = "This computer is not using a graphics driver from its graphics chip's maker. Install the "
                                  "driver from Intel, AMD, NVIDIA or the computer's manufacturer, then start Tarvok again.\n\n";
const std::string kNewerDriver = "A newer driver from the graphics chip's maker sometimes adds what is missing. On a "
                                 "computer with two graphics chips, set Tarvok to run on the more powerful one.\n\n";

TEST(GraphicsRequirement, SoftwareRenderersAreKnownByTheirExactNames)
{
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true}, {"GDI Generic", true}, {"softpipe", true},
        {"Google SwiftShader", true}, {"LLVMPIPE", false}, {"Mesa Intel(R) UHD Graphics 620", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRGraphicsRequirement::isSoftwareRenderer(report(3, 3, true, "", c.renderer, "")), c.software)
            << c.renderer;
}

TEST(GraphicsRequirement, TheDriverSummaryNamesWhatAnswered)
{
    struct Case {
        KRRhiDriverReport driver;
        const char* summary;
    };
    const Case cases[] = {
        {report(0, 0, false, "", "", ""), "no OpenGL context at all"},
        {report(3, 3, true, "3.3 (Core Profile) Mesa 22.3.6", "llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa"),
         "OpenGL 3.3 (core profile): llvmpipe (LLVM 15.0.6, 256 bits), Mesa, 3.3 (Core Profile) Mesa 22.3.6"},
        {report(2, 1, false, "", "", ""), "OpenGL 2.1 (default context): unnamed adapter"},
        {report(4, 6, true, "4.6.0", "GeForce", ""), "OpenGL 4.6 (core profile): GeForce, 4.6.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(KRGraphicsRequirement::describeDriver(c.driver), c.summary);
}

TEST(GraphicsRequirement, TheDialogMessageAdvisesWhatFitsTheDriver)
{
    struct Case {
        const char* what;
        KRRhiDriverReport driver;
        std::vector<std::string> needs;
        std::string message;
    };
    const std::string head = "Tarvok cannot start on this computer's graphics.\n\n";
    const std::string tail = "Details were written to:\n/home/p/startup.log";
    const Case cases[] = {
        {"no context", report(0, 0, false, "", "", ""), {"OpenGL 4.1"},
         head + "No OpenGL driver answered at all.\n\nTarvok needs:\n    OpenGL 4.1\n\n" + kMakersDriver + tail},
        {"a software rasteriser", report(3, 3, true, "3.3 Mesa", "llvmpipe (LLVM 15)", "Mesa"), {"OpenGL 4.1"},
         head + "Graphics: llvmpipe (LLVM 15) (Mesa)\nSupports: OpenGL 3.3  [3.3 Mesa]\n\nTarvok needs:\n    OpenGL 4.1\n\n" +
             kMakersDriver + tail},
        {"an old hardware driver, nameless, two needs", report(2, 1, false, "", "", ""), {"OpenGL 4.1", "Metal"},
         head + "Graphics: unnamed adapter\nSupports: OpenGL 2.1\n\nTarvok needs one of:\n    OpenGL 4.1\n    Metal\n\n" +
             kNewerDriver + tail},
        {"capitals are not the software name", report(2, 1, false, "", "LLVMPIPE", ""), {"OpenGL 4.1"},
         head + "Graphics: LLVMPIPE\nSupports: OpenGL 2.1\n\nTarvok needs:\n    OpenGL 4.1\n\n" + kNewerDriver + tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRGraphicsRequirement::unsupportedMessage(c.driver, c.needs, "/home/p/startup.log"), c.message)
            << c.what;
}

TEST(GraphicsRequirement, WithoutAWindowSystemTheRealProbeFindsNoDriverAtAll)
{
    krtest::ScopedEnvironment environment;
    environment.unset("DISPLAY");
    environment.unset("WAYLAND_DISPLAY");
    const KRRhiDriverReport driver = KRRhiProbeOpenGLDriver();
    EXPECT_EQ(driver.major, 0);
    const std::string message =
        KRGraphicsRequirement::unsupportedMessage(driver, KRRhiMinimumRequirements(), "startup.log");
    EXPECT_NE(message.find("\n\nNo OpenGL driver answered at all.\n\n"), std::string::npos) << message;
    EXPECT_NE(message.find(kMakersDriver), std::string::npos);
}

} // namespace graphics_requirement_test
