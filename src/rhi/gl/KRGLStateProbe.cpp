#include "rhi/gl/KRGLStateProbe.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "rhi/gl/KRGL.h"

namespace {

bool probeWanted()
{
    static const bool wanted = std::getenv("KR_GL_STATE_PROBE") != nullptr;
    return wanted;
}

GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLfloat real(GLenum name)
{
    GLfloat value = 0.0f;
    glGetFloatv(name, &value);
    return value;
}

int flag(GLenum capability)
{
    return glIsEnabled(capability) ? 1 : 0;
}

const char* compareName(GLint value)
{
    static constexpr const char* names[] = {"Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"};
    return value >= GL_NEVER && value <= GL_ALWAYS ? names[value - GL_NEVER] : "?";
}

const char* factorName(GLint value)
{
    switch (value) {
    case GL_ZERO: return "Zero";
    case GL_ONE: return "One";
    case GL_SRC_COLOR: return "SrcColor";
    case GL_ONE_MINUS_SRC_COLOR: return "OneMinusSrcColor";
    case GL_DST_COLOR: return "DstColor";
    case GL_ONE_MINUS_DST_COLOR: return "OneMinusDstColor";
    case GL_SRC_ALPHA: return "SrcAlpha";
    case GL_ONE_MINUS_SRC_ALPHA: return "OneMinusSrcAlpha";
    case GL_DST_ALPHA: return "DstAlpha";
    case GL_ONE_MINUS_DST_ALPHA: return "OneMinusDstAlpha";
    case GL_SRC_ALPHA_SATURATE: return "SrcAlphaSaturate";
    default: return "?";
    }
}

const char* equationName(GLint value)
{
    switch (value) {
    case GL_FUNC_ADD: return "Add";
    case GL_MIN: return "Min";
    case GL_MAX: return "Max";
    case GL_FUNC_SUBTRACT: return "Subtract";
    case GL_FUNC_REVERSE_SUBTRACT: return "ReverseSubtract";
    default: return "?";
    }
}

const char* cullName(GLint mode)
{
    if (!glIsEnabled(GL_CULL_FACE))
        return "None";
    return mode == GL_FRONT ? "Front" : mode == GL_FRONT_AND_BACK ? "Both" : "Back";
}

} // namespace

std::string KRGLStateProbe::summary()
{
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    GLboolean colourMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);

    std::ostringstream text;
    text << "depth{test=" << flag(GL_DEPTH_TEST) << " write=" << (depthWrite ? 1 : 0) << " "
         << compareName(integer(GL_DEPTH_FUNC)) << "}";
    text << " blend{" << (glIsEnabled(GL_BLEND) ? "on " : "off ") << factorName(integer(GL_BLEND_SRC_RGB)) << "/"
         << factorName(integer(GL_BLEND_DST_RGB)) << " " << factorName(integer(GL_BLEND_SRC_ALPHA)) << "/"
         << factorName(integer(GL_BLEND_DST_ALPHA)) << " " << equationName(integer(GL_BLEND_EQUATION_RGB)) << "/"
         << equationName(integer(GL_BLEND_EQUATION_ALPHA)) << "}";
    text << " cull{" << cullName(integer(GL_CULL_FACE_MODE)) << " front=" << (integer(GL_FRONT_FACE) == GL_CCW ? "CCW" : "CW") << "}";
    text << " fill=" << (polygonMode[0] == GL_LINE ? "Wireframe" : "Solid");
    text << " colorMask=" << (colourMask[0] ? "R" : "-") << (colourMask[1] ? "G" : "-") << (colourMask[2] ? "B" : "-")
         << (colourMask[3] ? "A" : "-");
    text << " offset{" << (glIsEnabled(GL_POLYGON_OFFSET_FILL) ? "on " : "off ") << real(GL_POLYGON_OFFSET_FACTOR) << ","
         << real(GL_POLYGON_OFFSET_UNITS) << "}";
    text << " clip{" << flag(GL_CLIP_DISTANCE0) << flag(GL_CLIP_DISTANCE1) << "}";
    text << " a2c=" << flag(GL_SAMPLE_ALPHA_TO_COVERAGE) << " line=" << real(GL_LINE_WIDTH) << " scissor=" << flag(GL_SCISSOR_TEST);
    return text.str();
}

void KRGLStateProbe::note(const char* tag)
{
    if (!probeWanted())
        return;
    static std::set<std::string> seen;
    const std::string line = std::string(tag) + ": " + summary();
    if (seen.insert(line).second)
        std::printf("[GLState] %s\n", line.c_str());
}
