// OpenGL shader programs: sources, failures and their reports, samplers and uniforms.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "platform/KRPathUtilities.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "rhi/gl/KRGLShaderProgram.h"
#include "support/TempDirectory.h"

namespace {

std::string startupLog()
{
    return krtest::readFile(KRPathUtilities::getStartupLogPath());
}

TEST(GLShaderProgram, ACompileErrorIsReportedWithTheStageAndLoggedAtStartUp)
{
    KR_OPEN_GL(gl, 16, 16);
    krtest::TempDirectory folder;
    const auto broken = (folder / "shaders/broken.fs").string();
    krtest::writeFile(broken, "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = undefinedThing; }\n");
    testing::internal::CaptureStdout();
    std::string message;
    try {
        gl->device().createProgram({"shaders/conformance/triangle.vs", broken, "", "", ""});
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message.rfind("SHADER_COMPILATION_ERROR (FRAGMENT): ", 0), 0u) << message;
    EXPECT_NE(message.find("undefinedThing"), std::string::npos) << message;
    const std::string label = "shaders/conformance/triangle.vs / " + broken;
    EXPECT_NE(out.find("FATAL: Shader failure: " + label), std::string::npos) << out;
    EXPECT_NE(startupLog().find("FATAL: Shader failure: " + label + "\n" + message), std::string::npos) << startupLog();
}

TEST(GLShaderProgram, AMissingSourceIsReportedAndNamed)
{
    KR_OPEN_GL(gl, 16, 16);
    testing::internal::CaptureStdout();
    std::string message;
    try {
        gl->device().createProgram({"shaders/conformance/triangle.vs", "shaders/no_such_stage.fs", "", "", ""});
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, "Failed to load shader file: shaders/no_such_stage.fs");
    EXPECT_NE(out.find("Shader source not found, in this binary or on disk: shaders/no_such_stage.fs"), std::string::npos) << out;
}

TEST(GLShaderProgram, TheDrawLabelNamesStagesAndDefines)
{
    KR_OPEN_GL(gl, 16, 16);
    KRGLShaderProgram program({"shaders/conformance/triangle.vs", "shaders/conformance/triangle.fs", "", "",
                               "#define USE_FOG 1\n#define SHADOWS\n"});
    EXPECT_EQ(program.drawLabel(), "conformance/triangle.vs + conformance/triangle.fs [USE_FOG SHADOWS]");
}

TEST(GLShaderProgram, SamplerArraysGetARecordPerElementAndTheirUnitsFromIntArrays)
{
    KR_OPEN_GL(gl, 16, 16);
    krtest::TempDirectory folder;
    const auto fragment = (folder / "shaders/lights.fs").string();
    krtest::writeFile(fragment, "#version 410 core\nuniform sampler2D lights[4];\nout vec4 fragColor;\n"
                                "void main() { fragColor = texture(lights[0], vec2(0)) + texture(lights[1], vec2(0))"
                                " + texture(lights[2], vec2(0)) + texture(lights[3], vec2(0)); }\n");
    KRGLShaderProgram program({"shaders/conformance/triangle.vs", fragment, "", "", ""});
    ASSERT_EQ(program.samplers().size(), 4u);
    const int units[4] = {3, 5, 7, 9};
    program.setIntArray("lights", units, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(program.samplers()[i].unit, units[i]);
        EXPECT_EQ(program.samplers()[i].location, program.uniformLocation("lights[" + std::to_string(i) + "]"));
    }
}

TEST(GLShaderProgram, AnUnknownUniformIsLookedUpOnceAndIgnored)
{
    KR_OPEN_GL(gl, 16, 16);
    KRGLShaderProgram program({"shaders/conformance/triangle.vs", "shaders/conformance/triangle.fs", "", "", ""});
    KRGLCallCounter::startRecording();
    program.setFloat("notThere", 1.0f);
    program.setFloat("notThere", 2.0f);
    KRGLCallCounter::stopRecording();
    EXPECT_EQ(KRGLCallCounter::recorded("glGetUniformLocation"), 1u);
    EXPECT_FALSE(program.hasUniform("notThere"));
    EXPECT_TRUE(program.hasUniform("uColor"));
}

TEST(GLShaderProgram, ATessellationControlStageAloneIsNotCompiled)
{
    KR_OPEN_GL(gl, 16, 16);
    EXPECT_NO_THROW(KRGLShaderProgram({"shaders/conformance/triangle.vs", "shaders/conformance/triangle.fs",
                                       "shaders/no_such_stage.tcs", "", ""}));
}

} // namespace
