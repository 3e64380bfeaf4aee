// What happens when the OpenGL back end cannot start, seen from a child process on a limited driver.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/DisplayRequirement.h"

namespace {

krtest::ChildResult runProbeChild(std::map<std::string, std::optional<std::string>> env)
{
    krtest::ChildOptions options;
    options.env = std::move(env);
    return krtest::runChild(KR_RHI_PROBE_CHILD, options);
}

TEST(GLFailurePath, BelowOpenGL41ThereIsNoDeviceAndTheProbeReportsWhatThereIs)
{
    KR_NEED_DISPLAY();
    const auto child = runProbeChild({{"MESA_GL_VERSION_OVERRIDE", "3.3"}});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("4.1 window: no\n"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("[Video] no window to create the OpenGL context on\n4.1 device: no\n"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("3.3 window: yes\n"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("the GL loader found OpenGL 3.3 on the window's context; 4.1 is needed\n3.3 device: no\n"),
              std::string::npos) << child.out;
    EXPECT_NE(child.out.find("probe: 3.3 core=1 version=3.3 (Core Profile)"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("needs: OpenGL 4.1\n"), std::string::npos) << child.out;
}

TEST(GLFailurePath, OnAFullDriverTheDeviceStartsAndTheProbeFindsTheBestContext)
{
    KR_NEED_DISPLAY();
    const auto child = runProbeChild({{"MESA_GL_VERSION_OVERRIDE", std::nullopt}});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("4.1 device: yes\n"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("probe: 4."), std::string::npos) << child.out;
}

TEST(GLFailurePath, ARefusedOpenGLBackEndGivesNoDevice)
{
    KR_NEED_DISPLAY();
    const auto child = runProbeChild({{"KR_RHI_REFUSE", "null,opengl"}});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("4.1 window: yes\n[RHI] renderer \"opengl\" refused (KR_RHI_REFUSE)\n4.1 device: no\n"),
              std::string::npos) << child.out;
}

} // namespace
