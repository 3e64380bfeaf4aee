// The OpenGL state probe: the summary of the GL state, and the once-per-combination log that its
// environment switch turns on, seen from a child process that reads the switch from its own environment.
#include <gtest/gtest.h>

#include <sstream>

#include "GLTestContext.h"
#include "rhi/gl/KRGLStateProbe.h"
#include "support/ChildProcess.h"

namespace {

const std::string defaultState = "depth{test=0 write=1 Less} blend{off One/Zero One/Zero Add/Add} cull{None front=CCW} "
                                 "fill=Solid colorMask=RGBA offset{off 0,0} clip{00} a2c=0 line=1 scissor=0";

std::vector<std::string> probeLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("[GLState] ", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST(GLStateProbe, DefaultStateReadsAsOneLine)
{
    KR_OPEN_GL(gl, 16, 16);
    EXPECT_EQ(KRGLStateProbe::summary(), defaultState);
}

// The child draws the plain program twice, then once with its own state (depth test on, Greater), then
// the plain program and a textured one, both inheriting that state.
TEST(GLStateProbe, TheSwitchLogsEachProgramAndInheritedStateOnce)
{
    KR_NEED_DISPLAY();
    std::string greaterState = defaultState;
    greaterState.replace(0, std::string("depth{test=0 write=1 Less}").size(), "depth{test=1 write=1 Greater}");
    const std::vector<std::string> logged = {
        "[GLState] shaders/conformance/triangle.fs: " + defaultState,
        "[GLState] shaders/conformance/triangle.fs: " + greaterState,
        "[GLState] shaders/conformance/textured.fs: " + greaterState,
    };
    const struct {
        const char* name;
        std::optional<std::string> value;
        std::vector<std::string> expected;
    } cases[] = {
        {"switch unset", std::nullopt, {}},
        {"switch set", "1", logged},
        {"switch set to nothing", "", logged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        krtest::ChildOptions options;
        options.env = {{"KR_GL_STATE_PROBE", c.value}};
        const auto child = krtest::runChild(KR_RHI_STATE_PROBE_CHILD, options);
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        EXPECT_NE(child.out.find("draws: 5\n"), std::string::npos) << child.out;
        EXPECT_EQ(probeLines(child.out), c.expected) << child.out;
    }
}

} // namespace
