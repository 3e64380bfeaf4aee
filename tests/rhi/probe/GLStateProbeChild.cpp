// Run as a child process by the state probe tests, so that the probe reads its switch from an
// environment of the test's choosing: draws with pipelines that carry no fixed-function state
// (which the probe logs) between draws that change the depth state.
#include <cstdio>

#include "GLTestContext.h"

namespace {

struct Draws {
    explicit Draws(KRRhiDevice& device) : device(device)
    {
        const auto vertices = krtest::quadVertices(-1, -1, 1, 1);
        buffer = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, vertices.size() * sizeof(float)}, vertices.data(),
                                     "quad");
    }

    std::unique_ptr<KRRhiShaderProgram> program(const char* fragment)
    {
        return device.createProgram({"shaders/conformance/triangle.vs", fragment, "", "", ""});
    }

    void draw(KRRhiShaderProgram& program, std::optional<KRRhiFixedFunction> state = std::nullopt)
    {
        KRRhiPipelineDesc desc;
        desc.program = &program;
        desc.layout = krtest::quadLayout();
        desc.fixedFunction = state;
        device.cmd().setPipeline(device.pipeline(desc));
        device.cmd().setVertexBuffer(0, *buffer);
        device.cmd().draw(6, 1, 0);
        ++count;
    }

    KRRhiDevice& device;
    std::unique_ptr<KRRhiBuffer> buffer;
    int count = 0;
};

} // namespace

int main()
{
    std::string whyNot;
    auto gl = krtest::GLTestContext::open(8, 8, whyNot);
    if (!gl) {
        std::printf("no device: %s\n", whyNot.c_str());
        return 2;
    }
    Draws draws(gl->device());
    auto plain = draws.program("shaders/conformance/triangle.fs");
    auto textured = draws.program("shaders/conformance/textured.fs");
    KRRhiFixedFunction greater;
    greater.depth = {true, true, KRRhiCompare::Greater};
    greater.cull = 0;

    gl->device().cmd().beginPass({});
    draws.draw(*plain);
    draws.draw(*plain);
    draws.draw(*plain, greater);
    draws.draw(*plain);
    draws.draw(*textured);
    gl->device().cmd().endPass();
    std::printf("draws: %d\n", draws.count);
    return 0;
}
