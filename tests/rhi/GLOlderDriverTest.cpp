// The OpenGL back end on a driver that offers OpenGL 4.1 and none of the 4.5 entry points, seen from a
// child process: the GL loader aborts the process when an entry point the driver lacks is called.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/DisplayRequirement.h"

namespace {

TEST(GLOlderDriver, TexturesAndArrayLayersReadBackOnOpenGL41)
{
    KR_NEED_DISPLAY();
    const struct {
        const char* profile;
        const char* version;
    } cases[] = {{"core", "4.1"}, {"compatibility", "4.1COMPAT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        krtest::ChildOptions options;
        // Mesa keeps offering the 4.5 read as an extension of a 4.1 context unless told not to.
        options.env = {{"MESA_GL_VERSION_OVERRIDE", c.version},
                       {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_get_texture_sub_image -GL_ARB_direct_state_access"}};
        const auto child = krtest::runChild(KR_RHI_READBACK_CHILD, options);
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        EXPECT_NE(child.out.find("version: 4.1 "), std::string::npos) << child.out;
        EXPECT_NE(child.out.find("sub-image reads: no\n"), std::string::npos)
            << "the driver still offers the 4.5 read, so nothing was proven: " << child.out;
        EXPECT_NE(child.out.find("2D level 0: ok\n2D level 1: ok\n"
                                 "array layer 0: ok\narray layer 1: ok\narray layer 2: ok\n"),
                  std::string::npos)
            << child.out;
    }
}

} // namespace
