#include "render/KRIBLProcessor.h"

#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

const glm::mat4 kCaptureProjection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 10.0f);

// The six face views from the origin in the usual cube-face order (+X, -X, +Y, -Y, +Z, -Z).
const std::array<glm::mat4, 6>& captureViews()
{
    static const std::array<glm::mat4, 6> views = {
        glm::lookAt(glm::vec3(0.0f), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, -1, 0), glm::vec3(0, 0, -1)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)),
        glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)),
    };
    return views;
}

std::unique_ptr<KRRhiTexture> makeCube(KRRhiDevice& device, int side, int levels, const char* label)
{
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTextureCube;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = desc.height = side;
    desc.mipLevels = levels;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    desc.sampler.mipFilter = levels > 1 ? 2 : 0;
    desc.sampler.wrapR = 1;
    std::unique_ptr<KRRhiTexture> cube = device.createTexture(desc, label);
    for (int level = 0; level < levels; ++level) {
        for (int face = 0; face < 6; ++face) {
            cube->upload(level, face, nullptr, 0);
        }
    }
    return cube;
}

std::unique_ptr<KRRhiRenderTarget> faceTarget(KRRhiDevice& device, KRRhiTexture& texture, int level, int face,
                                              const char* label)
{
    KRRhiRenderTargetDesc desc;
    desc.color[0] = {&texture, level, face};
    desc.colorCount = 1;
    return device.createRenderTarget(desc, label);
}

std::unique_ptr<ShaderProgram> program(KRRhiDevice& device, const std::string& folder, const char* vertex,
                                       const char* fragment)
{
    return std::make_unique<ShaderProgram>(device, folder + vertex, folder + fragment, std::string(), std::string());
}

// The pipeline of a convolution or table pass: no depth, no blending, no culling.
KRRhiPipelineDesc plainPipeline(ShaderProgram& program, const KRRhiVertexLayout& layout)
{
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout = layout;
    KRRhiFixedFunction state;
    state.depth.test = false;
    state.depth.write = false;
    state.blend = false;
    state.cull = 0;
    desc.fixedFunction = state;
    return desc;
}

} // namespace

KRIBLProcessor::KRIBLProcessor(KRRhiDevice& device, const std::string& baseFolder) : m_device(device)
{
    const std::string folder = baseFolder + "/shaders/";
    m_irradianceProgram = program(device, folder, "ibl_cubemap.vs", "ibl_irradiance.fs");
    m_prefilterProgram = program(device, folder, "ibl_cubemap.vs", "ibl_prefilter.fs");
    m_brdfProgram = program(device, folder, "postprocess.vs", "ibl_brdf.fs");
    setupCube();
    m_irradiance = makeCube(device, kIrradianceSide, 1, "IBL irradiance");
    m_prefiltered = makeCube(device, kPrefilterSide, kPrefilterLevels, "IBL prefiltered");
    for (int face = 0; face < 6; ++face) {
        m_irradianceFaces[static_cast<std::size_t>(face)] =
            faceTarget(device, *m_irradiance, 0, face, "IBL irradiance face");
        for (int level = 0; level < kPrefilterLevels; ++level) {
            m_prefilterFaces[static_cast<std::size_t>(level)][static_cast<std::size_t>(face)] =
                faceTarget(device, *m_prefiltered, level, face, "IBL prefiltered face");
        }
    }
    krConsoleLine() << "[IBL] Processor initialized\n";
}

KRIBLProcessor::~KRIBLProcessor() = default;

void KRIBLProcessor::setupCube()
{
    static constexpr float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static constexpr int faces[36] = {0, 1, 2, 2, 3, 0, 4, 6, 5, 6, 4, 7, 0, 3, 7, 7, 4, 0,
                                      1, 5, 6, 6, 2, 1, 0, 4, 5, 5, 1, 0, 3, 2, 6, 6, 7, 3};
    std::array<float, 36 * 3> vertices{};
    for (std::size_t i = 0; i < 36; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            vertices[i * 3 + axis] = corners[faces[i]][axis];
        }
    }
    KRRhiBufferDesc desc;
    desc.size = sizeof(vertices);
    m_cube = m_device.createBuffer(desc, vertices.data(), "IBL cube");
    m_cubeLayout.buffers[0] = {12, KRRhiPerVertex};
    m_cubeLayout.bufferCount = 1;
    m_cubeLayout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    m_cubeLayout.attributeCount = 1;
}

void KRIBLProcessor::generateBRDFLUT()
{
    KRRhiCommandList& cmd = m_device.cmd();
    const KRRhiBoundTarget bound = cmd.boundTarget();
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RG16F;
    desc.width = desc.height = kBrdfSide;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    m_brdf = m_device.createTexture(desc, "IBL BRDF LUT");
    m_brdf->upload(0, 0, nullptr, 0);
    KRRhiRenderTargetDesc targetDesc;
    targetDesc.color[0] = {m_brdf.get(), 0, 0};
    targetDesc.colorCount = 1;
    const std::unique_ptr<KRRhiRenderTarget> target = m_device.createRenderTarget(targetDesc, "IBL BRDF LUT");
    KRRhiPassDesc pass;
    pass.target = target.get();
    pass.color[0].load = KRRhiLoadClear;
    pass.label = "IBL BRDF LUT";
    cmd.beginPass(pass);
    KRRhiFullscreenQuad& quad = m_device.fullscreenQuad();
    cmd.setPipeline(m_device.pipeline(plainPipeline(*m_brdfProgram, quad.layout)));
    cmd.setVertexBuffer(0, *quad.buffer);
    cmd.draw(quad.vertexCount, 1, 0);
    cmd.endPass();
    cmd.rebindTarget(bound);
    krConsoleLine() << "[IBL] BRDF LUT generated (" << kBrdfSide << "x" << kBrdfSide << ")\n";
}

void KRIBLProcessor::convolve(ShaderProgram& program, KRRhiRenderTarget& target)
{
    KRRhiCommandList& cmd = m_device.cmd();
    KRRhiPassDesc pass;
    pass.target = &target;
    pass.color[0].load = KRRhiLoadClear;
    pass.label = "IBL convolve";
    cmd.beginPass(pass);
    cmd.setPipeline(m_device.pipeline(plainPipeline(program, m_cubeLayout)));
    cmd.setVertexBuffer(0, *m_cube);
    cmd.draw(36, 1, 0);
    cmd.endPass();
}

void KRIBLProcessor::generateIrradianceMap(KRRhiTexture& cube)
{
    KRRhiShaderProgram& uniforms = *m_irradianceProgram->program;
    uniforms.setMat4("projection", kCaptureProjection);
    uniforms.setInt("environmentMap", 0);
    uniforms.bindTexture("environmentMap", &cube);
    for (std::size_t face = 0; face < 6; ++face) {
        uniforms.setMat4("view", captureViews()[face]);
        convolve(*m_irradianceProgram, *m_irradianceFaces[face]);
    }
}

void KRIBLProcessor::generatePrefilteredMipLevel(KRRhiTexture& cube, int level)
{
    KRRhiShaderProgram& uniforms = *m_prefilterProgram->program;
    uniforms.setMat4("projection", kCaptureProjection);
    uniforms.setInt("environmentMap", 0);
    uniforms.bindTexture("environmentMap", &cube);
    uniforms.setFloat("roughness", static_cast<float>(level) * 0.25f);
    for (std::size_t face = 0; face < 6; ++face) {
        uniforms.setMat4("view", captureViews()[face]);
        convolve(*m_prefilterProgram, *m_prefilterFaces[static_cast<std::size_t>(level)][face]);
    }
}

void KRIBLProcessor::processEnvironmentMap(KRRhiTexture& cube, int)
{
    KRRhiCommandList& cmd = m_device.cmd();
    const KRRhiBoundTarget bound = cmd.boundTarget();
    generateIrradianceMap(cube);
    for (int level = 0; level < kPrefilterLevels; ++level) {
        generatePrefilteredMipLevel(cube, level);
    }
    cmd.rebindTarget(bound);
    m_processed = true;
}

// Runs without waiting for a full processing first: the first finished pass turns image-based
// light on.
bool KRIBLProcessor::processEnvironmentMapStep(KRRhiTexture& cube, int)
{
    if (m_step == 0) {
        m_stepSource = &cube;
    }
    KRRhiCommandList& cmd = m_device.cmd();
    const KRRhiBoundTarget bound = cmd.boundTarget();
    if (m_step == 0) {
        generateIrradianceMap(*m_stepSource);
    } else {
        generatePrefilteredMipLevel(*m_stepSource, m_step - 1);
    }
    cmd.rebindTarget(bound);
    if (++m_step < 6) {
        return false;
    }
    m_step = 0;
    m_stepSource = nullptr;
    m_processed = true;
    return true;
}

void KRIBLProcessor::bind(ShaderProgram& program, int irradianceUnit, int prefilteredUnit, int brdfUnit) const
{
    KRRhiShaderProgram& uniforms = *program.program;
    uniforms.setInt("irradianceMap", irradianceUnit);
    uniforms.setInt("prefilteredMap", prefilteredUnit);
    uniforms.setInt("brdfLUT", brdfUnit);
    const std::pair<const char*, KRRhiTexture*> textures[] = {
        {"irradianceMap", m_irradiance.get()}, {"prefilteredMap", m_prefiltered.get()}, {"brdfLUT", m_brdf.get()}};
    for (const auto& [name, texture] : textures) {
        if (texture != nullptr) {
            uniforms.bindTexture(name, texture);
        }
    }
}
