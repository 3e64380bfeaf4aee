// Legacy models drawn through the model programs on a real OpenGL device and read back: the pose the
// animation texture gives equals the pose posed on the CPU, tessellated creatures draw, instances
// land where their matrices say, fur shells add coverage, wounds show at their texture positions,
// and models sharing a program write the shared block once.
#include "GLTestContext.h"
#include "ModelFixture.h"

#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/core/KRFurMaterial.h"
#include "rhi/ShaderProgram.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "support/TempDirectory.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <functional>

namespace {

using krtest::LegacyMesh;
using Image = std::vector<std::uint8_t>;

constexpr int kSide = 64;
constexpr std::uint16_t kOrange = (28 << 10) | (16 << 5) | 4;

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(const Image& image, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * kSide + x) * 4;
    return {image[at], image[at + 1], image[at + 2]};
}

bool covered(const Image& image, int x, int y)
{
    const Pixel p = pixelAt(image, x, y);
    return p.r + p.g + p.b > 30;
}

int coverage(const Image& image)
{
    int count = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) count += covered(image, x, y) ? 1 : 0;
    return count;
}

// Pixels whose coverage differs between the frames and that are not next to an edge of either.
int interiorDifferences(const Image& a, const Image& b)
{
    const auto edge = [](const Image& image, int x, int y) {
        const bool here = covered(image, x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (covered(image, std::clamp(x + dx, 0, kSide - 1), std::clamp(y + dy, 0, kSide - 1)) != here) return true;
        return false;
    };
    int count = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (covered(a, x, y) != covered(b, x, y) && !edge(a, x, y) && !edge(b, x, y)) ++count;
    return count;
}

class ModelRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(kSide, kSide, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRTexture::setDevice(&m_gl->device());
        KRGeometry::setShaderDevice(&m_gl->device());
        KRGeometry::configure({});
        KRGeometry::s_global_sun_strength = 0.0f; // unlit: the skin colour wherever the model covers
        camera.setOrientation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
        state.cull = 0;
        skin = std::make_shared<KRTexture>(std::vector<std::uint16_t>(4, kOrange), 4, 2, 2, true, false, 1);
    }
    void TearDown() override
    {
        if (!m_gl) return;
        KRGeometry::releaseWoundAtlases();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRGeometry::s_global_sun_strength = 1.0f;
        KRGeometry::s_tessellation_requested = false;
        KRGeometry::s_tessellation_supported = -1;
        skin.reset();
        KRTexture::setHDSurfaceMaterialsEnabled(false);
        KRTexture::setDevice(nullptr);
    }

    std::shared_ptr<KRGeometry> model(const LegacyMesh& mesh, const std::string& shader)
    {
        const IndexedMeshLoader loader(mesh.vertices, mesh.faces, nullptr);
        auto made = std::make_shared<KRGeometry>(loader.getVertices(), loader.getIndices(), skin, shader);
        made->setShader(shader);
        made->UpdateInstances({glm::mat4(1.0f)});
        return made;
    }

    // One frame with the draws, read back bottom row first.
    Image frame(const std::function<void()>& draws)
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

    Image draw(KRGeometry& geometry)
    {
        return frame([&] {
            geometry.Update(placement, camera, 0.0, -1.0);
            geometry.DrawInstances(&state);
        });
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    Camera camera{glm::vec3(2.5f, 0.5f, 4.5f), 1.0f, 1.0f, 0.1f, 100.0f};
    Transform placement;
    KRRhiFixedFunction state;
    std::shared_ptr<KRTexture> skin;
};

// A strip whose corners move apart frame by frame, so every frame has its own silhouette.
std::shared_ptr<KRAnimation> stretchingClip(const LegacyMesh& mesh, const std::string& name, float stretch)
{
    auto clip = std::make_shared<KRAnimation>(name, 10, 10, 1000);
    std::vector<std::int16_t> data;
    for (int f = 0; f < 10; ++f) {
        for (const CarVertex& v : mesh.vertices) {
            data.push_back(static_cast<std::int16_t>(v.x * (1.0f + stretch * f) * 8));
            data.push_back(static_cast<std::int16_t>((v.y * (1.0f + 0.2f * stretch * f) - 0.1f * f) * 8));
            data.push_back(static_cast<std::int16_t>(v.z * 8));
        }
    }
    clip->setAnimationData(std::move(data), static_cast<int>(mesh.vertices.size()), mesh.faces, mesh.vertices);
    return clip;
}

TEST_F(ModelRender, TheAnimationTexturePoseMatchesTheCpuPoseAtFramePairsAndCrossFades)
{
    const LegacyMesh mesh = LegacyMesh::strip(3);
    const auto walk = stretchingClip(mesh, "Walk", 0.08f);
    const auto turn = stretchingClip(mesh, "Turn", -0.05f);
    const auto gpu = model(mesh, "dinosaur");
    const auto cpu = model(mesh, "ui");
    for (const double time : {0.0, 0.25, 0.55, 0.93}) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(gpu->SetAnimation(walk, time, 0.0, -1000.0, false, true, false, false, false, 1.0f, 1));
        ASSERT_TRUE(cpu->SetAnimation(walk, time, 0.0, -1000.0, false, true, false, false, false, 1.0f, 1));
        const Image onGpu = draw(*gpu);
        EXPECT_GT(coverage(onGpu), 200);
        EXPECT_EQ(interiorDifferences(onGpu, draw(*cpu)), 0);
    }
    const Image lastWalk = draw(*gpu);

    // Fading from "Turn" into "Walk": the CPU reference mixes the two clips' legacy positions.
    gpu->SetAnimation(turn, 0.6, 0.0, -1000.0, false, true, false, false, false, 1.0f, 1);
    gpu->beginAnimationCrossFade(10.0, 0.15);
    gpu->SetAnimation(walk, 10.05, 9.8, -1000.0, false, true, false, false, false, 1.0f, 1);
    const float weight = gpu->crossFadeBlend;
    ASSERT_GT(weight, 0.5f);
    std::vector<glm::vec3> mixed;
    const auto legacyAt = [](const KRAnimation& clip, int frame, std::size_t v) {
        const auto& d = clip.data();
        const std::size_t at = (frame * clip.getVertexCount() + v) * 3;
        return glm::vec3(d[at], d[at + 1], d[at + 2]) / 8.0f;
    };
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const glm::vec3 now = glm::mix(legacyAt(*walk, int(gpu->animationFrameA), v), legacyAt(*walk, int(gpu->animationFrameB), v),
                                       gpu->animationBlend);
        const glm::vec3 before = glm::mix(legacyAt(*turn, int(gpu->prevAnimationFrameA), v),
                                          legacyAt(*turn, int(gpu->prevAnimationFrameB), v), gpu->prevAnimationBlend);
        mixed.push_back(glm::mix(now, before, weight));
    }
    cpu->uploadPosedVertices(mesh.faces, mixed);
    const Image fading = draw(*gpu);
    EXPECT_EQ(interiorDifferences(fading, draw(*cpu)), 0);
    EXPECT_GT(interiorDifferences(fading, lastWalk), 0);
}

TEST_F(ModelRender, ATessellatedCreatureCompilesAndDrawsItsSilhouette)
{
    KRGeometry::s_tessellation_requested = true;
    const LegacyMesh mesh = LegacyMesh::strip(3);
    const auto tessellated = model(mesh, "dinosaur");
    if (!tessellated->usesTessellation) GTEST_SKIP() << "the driver offers no tessellation";
    ASSERT_TRUE(KRGeometry::GetCachedShader("dinosaur_tess"));
    const Image subdivided = draw(*tessellated);
    KRGeometry::s_tessellation_requested = false;
    const auto flat = model(mesh, "dinosaur");
    ASSERT_FALSE(flat->usesTessellation);
    EXPECT_GT(coverage(subdivided), 200);
    EXPECT_EQ(interiorDifferences(subdivided, draw(*flat)), 0);
}

TEST_F(ModelRender, HundredInstancesInOneDrawLandWhereTheirMatricesSay)
{
    LegacyMesh quad = LegacyMesh::strip(1);
    const auto grid = model(quad, "dinosaur");
    std::vector<glm::mat4> placements;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            glm::mat4 m(0.4f);
            m[3] = glm::vec4(-2.0f + column * 0.8f, -2.5f + row * 0.8f, 0.0f, 1.0f);
            placements.push_back(m);
        }
    grid->UpdateInstances(placements);
    Camera front(glm::vec3(1.6f, 1.2f, 6.0f), 1.0f, 1.0f, 0.1f, 100.0f);
    front.setOrientation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    KRGLCallCounter::startRecording();
    const Image image = frame([&] {
        grid->Update(placement, front, 0.0, -1.0);
        grid->DrawInstances(&state);
    });
    KRGLCallCounter::stopRecording();
    EXPECT_EQ(KRGLCallCounter::recorded("glDrawElementsInstancedBaseVertex"), 1u);
    const glm::mat4 viewProjection = front.projection * glm::lookAt(front.position, front.position + front.forward, front.up);
    for (const glm::mat4& m : placements) {
        for (const auto& [local, inside] : {std::pair{glm::vec3(0.5f, 0.5f, 0.0f), true}, std::pair{glm::vec3(1.5f, 0.5f, 0.0f), false}}) {
            const glm::vec4 clip = viewProjection * m * glm::vec4(local, 1.0f);
            const int x = int((clip.x / clip.w * 0.5f + 0.5f) * kSide);
            const int y = int((clip.y / clip.w * 0.5f + 0.5f) * kSide);
            if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
            EXPECT_EQ(covered(image, x, y), inside) << "instance at " << m[3].x << ", " << m[3].y;
        }
    }
}

TEST_F(ModelRender, FurShellsAddCoverageWithTheShellCount)
{
    auto fur = std::make_shared<KRFurMaterial>();
    fur->length = 8.0f;
    fur->shells = 16;
    fur->density = 6.0f;
    fur->thickness = 0.5f;
    skin->furMaterial = fur;
    KRTexture::setHDSurfaceMaterialsEnabled(true);
    const LegacyMesh mesh = LegacyMesh::strip(3);
    const auto coat = model(mesh, "dinosaur");
    // Seen nearly edge-on, so the shells stand out past the body's silhouette.
    coat->UpdateInstances({glm::rotate(glm::mat4(1.0f), glm::radians(-80.0f), glm::vec3(1.0f, 0.0f, 0.0f))});
    // The body, then its shells over it.
    const auto coverageAt = [&](float distance) {
        return coverage(frame([&] {
            coat->Update(placement, camera, 0.0, -1.0);
            coat->DrawInstances(&state);
            coat->DrawFurShells(&state, distance, false);
        }));
    };
    const int bare = coverageAt(30.0f); // beyond the coat's far distance: no shells
    const int few = coverageAt(25.0f);  // 2 shells
    const int many = coverageAt(2.0f);  // 16 shells
    EXPECT_GT(bare, 20);
    EXPECT_GT(few, bare);
    EXPECT_GT(many, few);
}

void writeImage(const std::filesystem::path& path, int width, int height, std::array<std::uint8_t, 4> colour)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4);
}

TEST_F(ModelRender, WoundsShowAtTheirTexturePositionsFromTheGeneratedAtlases)
{
    krtest::TempDirectory folder;
    writeImage(folder / "collar.png", 1024, 1024, {0, 255, 0, 255});
    writeImage(folder / "blood.png", 1024, 1024, {0, 0, 255, 255});
    writeImage(folder / "dart.png", 512, 512, {0, 0, 255, 255});
    const auto path = [&](const char* name) { return (folder / name).string(); };
    testing::internal::CaptureStdout();
    ASSERT_TRUE(KRGeometry::LoadWoundAtlases(path("collar.png"), path("blood.png"), path("dart.png"), path("dart.png")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(KRGeometry::s_wound_collar_texture->desc().height, 1280);

    const LegacyMesh mesh = LegacyMesh::strip(3);
    const auto hide = model(mesh, "dinosaur");
    // The strip's texture runs u = x / 4, v = y; a wound at (0.25, 0.5) sits at model (1, 0.5).
    hide->addBulletImpact({1.0f, 0.5f, 0.0f}, {0, 0, -1}, 1.0f, {0.25f, 0.5f}, glm::uvec3(0), glm::vec3(0.5f), 0.05f, 0.0f, 0,
                          glm::vec3(0.0f), 0.0f, WoundKind::Bullet, glm::vec4(0.0f));
    const Image image = draw(*hide);
    const glm::mat4 viewProjection = camera.projection * glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
    const auto screen = [&](const glm::vec3& p) {
        const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
        return pixelAt(image, int((clip.x / clip.w * 0.5f + 0.5f) * kSide), int((clip.y / clip.w * 0.5f + 0.5f) * kSide));
    };
    const Pixel wound = screen({1.0f, 0.5f, 0.0f});
    const Pixel bare = screen({3.0f, 0.5f, 0.0f});
    EXPECT_GT(wound.g, 200);
    EXPECT_LT(wound.r, 60);
    EXPECT_GT(bare.r, 150);
    EXPECT_LT(bare.g, 160);
}

TEST_F(ModelRender, ModelsSharingAProgramAndStampWriteTheSharedBlockOnce)
{
    const LegacyMesh mesh = LegacyMesh::strip(1);
    const auto first = model(mesh, "dinosaur");
    const auto second = model(mesh, "dinosaur");
    first->Update(placement, camera, 0.0, -1.0);
    const auto callsOf = [&](KRGeometry& geometry, double stamp) {
        KRGLCallCounter::startRecording();
        geometry.Update(placement, camera, 0.0, stamp);
        KRGLCallCounter::stopRecording();
        return KRGLCallCounter::recorded("glUniformMatrix4fv");
    };
    EXPECT_GT(callsOf(*first, 3.0), 0u);
    EXPECT_EQ(callsOf(*second, 3.0), 0u);
    EXPECT_GT(callsOf(*second, 4.0), 0u);
}

} // namespace
