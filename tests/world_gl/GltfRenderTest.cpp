// glTF models drawn on a real OpenGL device and read back: copies land where their instance
// matrices put them, the gltf_pbr program lights a surface as its formulas say (checked against
// the same formulas on the CPU), MASK materials cut at their alpha cutoff, and the low-quality
// build draws with the torch on.
#include "GLTestContext.h"

#include "platform/Camera.h"
#include "render/core/KRAirlight.h"
#include "render/core/KRPBRMaterial.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/ShaderProgram.h"
#include "support/GltfWriter.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "world/KRGLTFCharacterModel.h"
#include "world/core/KRGeometry.h"
#include "world/KRGLTFModelLoader.h"

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr int kViewSide = 64;
constexpr float kPi = glm::pi<float>();

using Frame = std::vector<std::uint8_t>;

glm::vec3 pixel(const Frame& image, int x, int y)
{
    const auto p = krtest::pixelAt(image, kViewSide, x, y);
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}

void expectColour(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(3.0f / 255.0f))))
        << "drawn (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected (" << expected.r << ", "
        << expected.g << ", " << expected.b << ")";
}

// A 4 x 4 quad in the z = 0 plane facing +z, made of two indexed triangles.
tinygltf::Primitive quad(krtest::GltfWriter& writer, int material)
{
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] =
        writer.addFloats({-2, -2, 0, 2, -2, 0, 2, 2, 0, -2, 2, 0}, TINYGLTF_TYPE_VEC3);
    primitive.attributes["NORMAL"] = writer.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC3);
    primitive.indices = writer.addIndices({0, 1, 2, 0, 2, 3}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    primitive.material = material;
    return primitive;
}

struct Surface {
    glm::vec4 baseColour;
    float metallic;
    float roughness;
    std::string alphaMode = "OPAQUE";
};

// The sun and sky light, then the world's fog, that gltf_pbr.fs gives a surface with no texture,
// shadow, image-based light, torch or other light, seen from the camera d away at height y.
glm::vec3 referenceColour(const Surface& surface, const glm::vec3& N, const glm::vec3& V, const glm::vec3& lightDirection,
                          float d, float y, const glm::vec4& distanceColour, float viewDistance)
{
    const glm::vec3 base(surface.baseColour);
    const float metallic = surface.metallic;
    const float roughness = glm::clamp(surface.roughness, 0.04f, 1.0f);
    const glm::vec3 L = glm::normalize(-lightDirection);
    const glm::vec3 H = glm::normalize(V + L);
    const float NdotL = std::max(glm::dot(N, L), 0.0f);
    const float NdotV = std::max(glm::dot(N, V), 0.0f);
    const float NdotH = std::max(glm::dot(N, H), 0.0f);
    const float HdotV = std::max(glm::dot(H, V), 0.0f);
    const glm::vec3 F0 = glm::mix(glm::vec3(0.04f), base, metallic);
    const float a2 = roughness * roughness * roughness * roughness;
    const float denominator = NdotH * NdotH * (a2 - 1.0f) + 1.0f;
    const float D = a2 / std::max(kPi * denominator * denominator, 0.0001f);
    const float k = (roughness + 1.0f) * (roughness + 1.0f) / 8.0f;
    const float G = NdotV / std::max(NdotV * (1 - k) + k, 0.0001f) * NdotL / std::max(NdotL * (1 - k) + k, 0.0001f);
    const glm::vec3 F = F0 + (1.0f - F0) * std::pow(1.0f - HdotV, 5.0f);
    const glm::vec3 specular = D * G * F / (4.0f * NdotV * NdotL + 0.0001f);
    const glm::vec3 kD = (1.0f - F) * (1.0f - metallic);
    const glm::vec3 Lo = (kD * base / kPi + specular) * glm::vec3(1.0f, 0.98f, 0.92f) * NdotL;
    const glm::vec3 lift = base * glm::vec3(1.0f, 0.96f, 0.86f) * glm::smoothstep(0.0f, 0.55f, NdotL) *
                           glm::mix(0.85f, 1.15f, roughness) * (0.16f + 0.12f * (1.0f - metallic));
    const float skyKey = std::max(1.0f + 0.30f * (glm::clamp(glm::dot(N, L), -1.0f, 1.0f) - L.y), 0.0f);
    glm::vec3 colour = 0.35f * base * skyKey + Lo + lift;

    const float fog = glm::clamp(1.0f - std::exp(-0.0002f * d), 0.0f, 0.85f) +
                      0.15f * glm::clamp((200.0f - y) / 300.0f, 0.0f, 0.4f);
    const float desaturation = std::pow(glm::clamp(d / (0.75f * viewDistance), 0.0f, 1.0f), 1.4f) * 0.78f;
    const float haze = std::pow(glm::clamp(d / (0.9f * viewDistance), 0.0f, 1.0f), 1.3f) * 0.80f;
    colour = glm::mix(colour, glm::vec3(glm::dot(colour, glm::vec3(0.299f, 0.587f, 0.114f))), desaturation);
    colour = glm::mix(colour, glm::vec3(0.6f, 0.75f, 0.9f), haze);
    return glm::clamp(glm::mix(colour, glm::vec3(distanceColour), fog), 0.0f, 1.0f);
}

class GltfRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(kViewSide, kViewSide, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRPBRMaterial::setShaderDevice(&m_gl->device());
        camera.setOrientation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
        m_savedSunColour = KRAirlight::g_sunColor;
        KRAirlight::g_sunColor = glm::vec3(0.0f); // no airlight: the reference leaves it out
        KRTimeOfDayBlend::g_continuous = false;
    }
    void TearDown() override
    {
        if (!m_gl) return;
        KRAirlight::g_sunColor = m_savedSunColour;
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    }

    std::shared_ptr<KRGLTFModel> quadModel(const Surface& surface)
    {
        krtest::GltfWriter writer;
        tinygltf::Material material;
        material.pbrMetallicRoughness.baseColorFactor = {surface.baseColour.r, surface.baseColour.g,
                                                         surface.baseColour.b, surface.baseColour.a};
        material.pbrMetallicRoughness.metallicFactor = surface.metallic;
        material.pbrMetallicRoughness.roughnessFactor = surface.roughness;
        material.alphaMode = surface.alphaMode;
        tinygltf::Node node;
        node.mesh = writer.addMesh({quad(writer, writer.addMaterial(material))});
        writer.setScene({writer.addNode(node)});
        const std::string name = "quad" + std::to_string(m_files++) + ".glb";
        EXPECT_TRUE(writer.write(folder / name, true));
        KRGLTFModelLoader loader(m_gl->device());
        std::shared_ptr<KRGLTFModel> model = loader.load(folder / name, 1.0f);
        EXPECT_TRUE(model) << loader.getLastError();
        return model;
    }

    Frame frame(const std::function<void()>& draws)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        draws();
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return m_gl->readWindow();
    }

    Frame render(KRGLTFModel& model)
    {
        KRRhiFixedFunction state;
        state.depth.test = true;
        return frame([&] { model.render(camera, &state); });
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::TempDirectory folder;
    Camera camera{glm::vec3(0.0f, 0.0f, 4.0f), 1.0f, 1.0f, 0.1f, 100.0f};
    glm::vec3 m_savedSunColour{1.0f};
    int m_files = 0;
};

// Copies of one mesh drawn in a single instanced draw through a program of the owner's.
TEST_F(GltfRender, EachInstanceMatrixPlacesACopyOfTheMesh)
{
    std::ofstream(folder / "flat.vs") << "#version 410 core\n"
                                         "layout(location = 0) in vec3 position;\n"
                                         "layout(location = 4) in mat4 instancedMatrix;\n"
                                         "uniform mat4 model; uniform mat4 view; uniform mat4 projection;\n"
                                         "void main() { gl_Position = projection * view * model * instancedMatrix"
                                         " * vec4(position * 0.25, 1.0); }\n";
    std::ofstream(folder / "flat.fs") << "#version 410 core\n"
                                         "uniform vec4 baseColorFactor; out vec4 colour;\n"
                                         "void main() { colour = baseColorFactor; }\n";
    ShaderProgram flat(m_gl->device(), (folder / "flat.vs").string(), (folder / "flat.fs").string(), "", "");
    const auto model = quadModel({{1.0f, 0.5f, 0.25f, 1.0f}, 0.0f, 1.0f});
    ASSERT_TRUE(model);
    model->addInstance(glm::translate(glm::mat4(1.0f), {-1.0f, 0.0f, 0.0f}));
    model->addInstance(glm::translate(glm::mat4(1.0f), {1.0f, 0.0f, 0.0f}));
    const Frame image = frame([&] { model->renderWithShader(&flat, camera, nullptr); });
    // The copies span x in [-1.5, -0.5] and [0.5, 1.5]; the gap between them stays clear.
    expectColour(pixel(image, 17, 32), {1.0f, 0.5f, 0.25f});
    expectColour(pixel(image, 46, 32), {1.0f, 0.5f, 0.25f});
    expectColour(pixel(image, 32, 32), glm::vec3(0.0f));

    model->setDrawSubset(std::vector<int>{1});
    const Frame right = frame([&] { model->renderWithShader(&flat, camera, nullptr); });
    expectColour(pixel(right, 17, 32), glm::vec3(0.0f));
    expectColour(pixel(right, 46, 32), {1.0f, 0.5f, 0.25f});
}

TEST_F(GltfRender, TheLitCentreMatchesTheSunSkyAndFogFormulas)
{
    const Surface surfaces[] = {
        {{0.8f, 0.3f, 0.2f, 1.0f}, 0.0f, 0.5f},
        {{0.9f, 0.8f, 0.3f, 1.0f}, 1.0f, 0.3f},
        {{0.2f, 0.6f, 0.9f, 1.0f}, 0.3f, 0.9f},
    };
    const glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.3f, -0.5f, -0.8f));
    const glm::vec4 fogColour(0.7f, 0.8f, 0.9f, 1.0f);
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.metallic);
        const auto model = quadModel(surface);
        ASSERT_TRUE(model);
        model->addInstance(glm::mat4(1.0f));
        model->setLightDirection(lightDirection);
        const Frame image = render(*model);
        // The centre pixel looks straight along -z at the quad, 4 units away at height 0.
        const glm::vec3 expected = referenceColour(surface, {0, 0, 1}, {0, 0, 1}, lightDirection, 4.0f, 0.0f,
                                                   fogColour, KRViewDistanceManager::instance().shaderViewDistance());
        expectColour(pixel(image, 32, 32), expected);
        expectColour(pixel(image, 31, 31), expected);
    }
}

TEST_F(GltfRender, MaskMaterialsDiscardBelowTheCutoffAndKeepItsValue)
{
    const struct {
        float alpha;
        bool drawn;
    } cases[] = {{0.49f, false}, {0.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        const auto model = quadModel({{1.0f, 1.0f, 1.0f, c.alpha}, 0.0f, 1.0f, "MASK"});
        ASSERT_TRUE(model);
        model->addInstance(glm::mat4(1.0f));
        const glm::vec3 centre = pixel(render(*model), 32, 32);
        EXPECT_EQ(glm::length(centre) > 0.1f, c.drawn);
    }
}

TEST_F(GltfRender, TheLowQualityBuildDrawsWithTheTorchOn)
{
    const auto model = quadModel({{0.8f, 0.8f, 0.8f, 1.0f}, 0.0f, 0.6f});
    ASSERT_TRUE(model);
    model->addInstance(glm::mat4(1.0f));
    const krtest::ScopedValue<bool> lowQuality(KRGeometry::s_low_quality_shaders, true);
    const Frame plain = render(*model);
    const auto program = KRPBRMaterial::getPBRShader(true);
    ASSERT_TRUE(program);
    KRRhiShaderProgram& uniforms = *program->program;
    uniforms.setBool("enableFlashlight", true);
    uniforms.setVec3("flashlightPosition", glm::vec3(0.0f, 0.0f, 4.0f));
    uniforms.setVec3("flashlightDirection", glm::vec3(0.0f, 0.0f, -1.0f));
    uniforms.setFloat("flashlightBeamPitch", 0.0f);
    uniforms.setMat4("flashlightSpaceMatrix", glm::mat4(0.0f));
    const Frame torch = render(*model);
    uniforms.setBool("enableFlashlight", false);
    // The torch dims the sky and sun to 2 % and lights the surface straight ahead brighter than
    // they did (the light and view directions coincide there, the case where a specular term
    // slightly above one turned the whole colour into NaN).
    const glm::vec3 lit = pixel(torch, 32, 32);
    EXPECT_GT(lit.r, pixel(plain, 32, 32).r + 0.2f);
}

// A quad whose top edge the second morph frame lifts by 1 and shifts right by 0.5, or (posed)
// the quad with a share of that frame already added on the CPU.
std::shared_ptr<KRGLTFModel> morphQuad(KRRhiDevice& device, float posed)
{
    const glm::vec3 corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const std::vector<float> lift{0, 0, 0, 0, 0, 0, 0.5f, 1, 0, 0.5f, 1, 0};
    std::vector<Vertex> vertices;
    for (std::size_t i = 0; i < 4; ++i) {
        const glm::vec3 delta(lift[i * 3], lift[i * 3 + 1], lift[i * 3 + 2]);
        vertices.emplace_back(corners[i] + posed * delta, glm::vec2(0.0f), glm::vec3(0, 0, 1), false, 1.0f, 0u, 0u);
    }
    auto material = std::make_shared<KRPBRMaterial>("hide");
    material->setBaseColorFactor({0.6f, 0.4f, 0.2f, 1.0f});
    material->setMetallicFactor(0.0f);
    auto mesh = std::make_shared<KRGLTFMesh>(device, std::move(vertices), std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3},
                                             material, std::vector<glm::vec4>{});
    KRGLTFMorphTarget rest;
    rest.positionDeltas.assign(12, 0.0f);
    KRGLTFMorphTarget lifted;
    lifted.positionDeltas = lift;
    mesh->addMorphTarget(rest);
    mesh->addMorphTarget(lifted);
    auto model = std::make_shared<KRGLTFModel>("creature");
    model->addMesh(mesh);
    model->addInstance(glm::mat4(1.0f));
    return model;
}

int differingPixels(const Frame& a, const Frame& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += std::abs(int(a[i]) - int(b[i])) > 2 ? 1 : 0;
    }
    return count;
}

// The animated vertex stage fetches each vertex's deltas from the morph texture by its vertex
// index and blends two frames: the drawn pose equals the pose blended on the CPU.
TEST_F(GltfRender, AMorphCreaturesDrawnFrameMatchesTheFrameAppliedOnTheCpu)
{
    KRRhiDevice& device = m_gl->device();
    KRGLTFCharacterModel creature(device);
    const auto animated = morphQuad(device, 0.0f);
    ASSERT_TRUE(creature.addAnimation("lift", animated, 10, nullptr));
    ASSERT_TRUE(creature.setAnimation("lift"));
    const auto program = KRPBRMaterial::getPBRAnimatedShader();
    ASSERT_TRUE(program);
    KRRhiShaderProgram& uniforms = *program->program;
    const std::vector<float> noImpacts(32, -1000.0f);
    uniforms.setFloatArray("impactTimes[0]", noImpacts.data(), 32);
    uniforms.setBool("useAnimation", true);
    uniforms.setFloat("animationFrameA", 0.0f);
    uniforms.setFloat("animationFrameB", 1.0f);
    uniforms.setFloat("animationBlend", 0.5f);
    creature.getCurrentMorphTexture()->bindPositions(*program, "animationTexture", 6);
    KRRhiFixedFunction state;
    state.depth.test = true;
    const Frame drawn = frame([&] { animated->renderWithShader(program.get(), camera, &state); });
    const auto posed = morphQuad(device, 0.5f);
    const Frame reference = render(*posed);
    EXPECT_EQ(differingPixels(drawn, reference), 0);
    // The lifted top edge covers pixels the rest pose leaves clear.
    EXPECT_GT(differingPixels(drawn, render(*morphQuad(device, 0.0f))), 20);
}

} // namespace
