// The graphics-requirement message from the real driver probe under Xvfb: it names llvmpipe and,
// a software rasteriser being no maker's driver, advises installing one.
#include "GLTestContext.h"
#include "render/KRGraphicsRequirement.h"
#include "rhi/KRRhiBackends.h"

#include <gtest/gtest.h>

namespace graphics_requirement_probe_test {

TEST(GraphicsRequirementProbe, UnderXvfbTheMessageNamesLlvmpipeAndAdvisesTheMakersDriver)
{
    KR_OPEN_GL(gl, 16, 16); // a display and a started window system
    const KRRhiDriverReport driver = KRRhiProbeOpenGLDriver();
    ASSERT_GT(driver.major, 0);
    EXPECT_TRUE(KRGraphicsRequirement::isSoftwareRenderer(driver)) << driver.renderer;
    EXPECT_NE(KRGraphicsRequirement::describeDriver(driver).find("llvmpipe"), std::string::npos);
    const std::string message =
        KRGraphicsRequirement::unsupportedMessage(driver, KRRhiMinimumRequirements(), "startup.log");
    EXPECT_NE(message.find("Graphics: llvmpipe"), std::string::npos) << message;
    EXPECT_NE(message.find("Install the driver from Intel, AMD, NVIDIA"), std::string::npos) << message;
}

} // namespace graphics_requirement_probe_test
