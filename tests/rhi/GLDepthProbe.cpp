#include "GLDepthProbe.h"

#include "rhi/ShaderProgram.h"

#include <fstream>

namespace krtest {

namespace {

const char* const kProbeVertex = R"(#version 410 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
out vec2 vUV;
void main() { vUV = aUV; gl_Position = vec4(aPos, 0.0, 1.0); }
)";

const char* const kProbeFragment = R"(#version 410 core
uniform sampler2D depthMap;
uniform mat4 lightSpace;
uniform float halfSize;
in vec2 vUV;
out vec4 colour;
void main()
{
    vec2 ground = (vUV * 2.0 - 1.0) * halfSize;
    vec4 clip = lightSpace * vec4(ground.x, 0.0, ground.y, 1.0);
    vec3 p = clip.xyz / clip.w * 0.5 + 0.5;
    float lit = p.z - 0.002 > texture(depthMap, p.xy).r ? 0.0 : 1.0;
    colour = vec4(vec3(lit), 1.0);
}
)";

} // namespace

GLDepthProbe::GLDepthProbe(GLTestContext& context, const std::filesystem::path& folder) : m_context(context)
{
    std::ofstream(folder / "depth_probe.vs") << kProbeVertex;
    std::ofstream(folder / "depth_probe.fs") << kProbeFragment;
    m_program = std::make_unique<ShaderProgram>(context.device(), (folder / "depth_probe.vs").string(),
                                                (folder / "depth_probe.fs").string(), std::string(), std::string());
}

GLDepthProbe::~GLDepthProbe() = default;

std::vector<std::uint8_t> GLDepthProbe::sample(KRRhiTexture* map, const glm::mat4& lightSpace, float halfSize)
{
    KRRhiShaderProgram& program = *m_program->program;
    program.setInt("depthMap", 0);
    program.bindTexture("depthMap", map);
    program.setMat4("lightSpace", lightSpace);
    program.setFloat("halfSize", halfSize);
    drawFullscreenPass(m_context.device(), program);
    return m_context.readWindow();
}

bool GLDepthProbe::lit(const std::vector<std::uint8_t>& image, float halfSize, float x, float z) const
{
    const int side = m_context.width();
    const int px = static_cast<int>((x + halfSize) / (2.0f * halfSize) * static_cast<float>(side));
    const int py = static_cast<int>((z + halfSize) / (2.0f * halfSize) * static_cast<float>(m_context.height()));
    return pixelAt(image, side, px, py)[0] > 128;
}

} // namespace krtest
