// A diagnostic: with KR_GL_STATE_PROBE set, logs once each distinct combination of a draw's program and
// the GL state it inherits (draws whose pipeline has no fixed-function block).
#pragma once
#include <string>

class KRGLStateProbe {
public:
    // tag: the fragment-stage path of the draw's program.
    static void note(const char* tag);
    // The current GL state in one line (depth, blend, cull, fill, colour mask, offset, clip, a2c, line, scissor).
    static std::string summary();
};
