// Wounds on models: the ring of 32 slots, burns that merge, the slot of a hit on a triangle, the
// upload that skips empty rings, and wound atlases with the dart row.
#include "ModelFixture.h"
#include "support/RecordingDevice.h"

#include "rhi/ShaderProgram.h"
#include "support/TempDirectory.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

namespace {

using krtest::LegacyMesh;

int fixedRandom() { return 1; }

class ModelWounds : public testing::Test {
protected:
    void SetUp() override
    {
        KRGeometry::setShaderDevice(&device);
        KRGeometry::setRandomSource(&fixedRandom);
        model = LegacyMesh::strip(1).model();
    }
    void TearDown() override
    {
        model.reset();
        KRGeometry::releaseWoundAtlases();
        KRGeometry::clearAllCaches();
        KRGeometry::setRandomSource(nullptr);
        KRGeometry::setShaderDevice(nullptr);
    }

    KRGeometry::ImpactPlacement add(WoundKind kind, float time, const glm::vec3& rest = glm::vec3(0.0f), float gate = 1.0f,
                                    int cell = -1)
    {
        return model->addBulletImpact({0, 0, 0}, {0, 0, 2}, time, {0.5f, 0.5f}, glm::uvec3(0), glm::vec3(1.0f), 0.02f, 0.0f,
                                      cell, rest, gate, kind, glm::vec4(0.0f));
    }

    krtest::RecordingDevice device;
    std::shared_ptr<KRGeometry> model;
};

TEST_F(ModelWounds, TheRingOverwritesTheOldestButNeverALiveBurnWhileAnotherSlotIsFree)
{
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(add(WoundKind::Bullet, float(i)).slot, i);
    }
    EXPECT_EQ(model->nextImpactSlot, 0);
    EXPECT_EQ(add(WoundKind::Bullet, 40.0f).slot, 0); // the 33rd wound takes the oldest in ring order
    EXPECT_EQ(model->impacts[7].cell, 1);              // cell -1 in slot 7 becomes 7 mod 3
    EXPECT_EQ(model->impacts[0].direction, glm::vec3(0.0f, 0.0f, 1.0f));

    model->clearImpacts();
    EXPECT_EQ(add(WoundKind::Burn, 1.0f, {0, 0, 0}, 1.0f, 2).slot, 0);
    model->nextImpactSlot = 0;
    EXPECT_EQ(add(WoundKind::Bullet, 2.0f).slot, 1); // the live burn at the cursor stays
    EXPECT_EQ(model->impacts[0].kind, int(WoundKind::Burn));
}

TEST_F(ModelWounds, ANearbyBurnRefreshesAndWidensTheLiveOne)
{
    add(WoundKind::Burn, 1.0f, {0, 0, 0}, 1.0f, 2);
    const auto merged = add(WoundKind::Burn, 5.0f, {1, 0, 0}, 1.0f, 3); // 1 < 0.66 x (1 + 1)
    EXPECT_TRUE(merged.merged);
    EXPECT_EQ(merged.slot, 0);
    EXPECT_EQ(model->impacts[0].time, 5.0f);
    EXPECT_FLOAT_EQ(model->impacts[0].gateRadius, 1.15f);
    EXPECT_EQ(model->impacts[0].cell, 3);
    EXPECT_EQ(model->nextImpactSlot, 1);
    EXPECT_FALSE(add(WoundKind::Burn, 6.0f, {5, 0, 0}, 1.0f, 0).merged);
}

TEST_F(ModelWounds, AHitOnATriangleTakesItsTexturePositionFaceAndFootprint)
{
    model->UpdateInstances({glm::mat4(1.0f)});
    // Triangle 0 of the strip: legacy corners 0, 2, 3 at (0,0), (1,0), (1,1); uv corners from the fixture.
    model->recordBulletImpact({0.75f, 0.25f, 0.0f}, {0, 0, 1}, 3.0f, 0, 0.5f, 0.25f, glm::vec3(0.5f), 0, WoundKind::Bullet,
                              0.0f, 0);
    const BulletImpactSlot& slot = model->impacts[0];
    const glm::vec2 uv0 = model->vertices[0].uv, uv1 = model->vertices[1].uv, uv2 = model->vertices[2].uv;
    const glm::vec2 expected = 0.25f * uv0 + 0.5f * uv1 + 0.25f * uv2;
    EXPECT_NEAR(slot.uv.x, expected.x, 1e-6f);
    EXPECT_NEAR(slot.uv.y, expected.y, 1e-6f);
    EXPECT_EQ(slot.faceVerts, glm::uvec3(0, 2, 3));
    const glm::vec2 e1 = uv1 - uv0, e2 = uv2 - uv0;
    const float uvArea = std::abs(e1.x * e2.y - e1.y * e2.x) / 2.0f;
    EXPECT_NEAR(slot.footprint, std::clamp(0.3f / std::sqrt(0.5f / uvArea), 0.0035f, 0.12f), 1e-6f);
    EXPECT_GT(slot.gateRadius, 0.0f);
    EXPECT_EQ(slot.cell, 0);

    model->recordBulletImpact({0.75f, 0.25f, 0.0f}, {0, 0, 1}, 4.0f, 0, 0.5f, 0.25f, glm::vec3(0.5f), 0, WoundKind::Dart,
                              0.0f, 0);
    EXPECT_EQ(model->impacts[1].cell, 17);
    EXPECT_NEAR(model->impacts[1].footprint, slot.footprint / 3.0f, 1e-6f);

    // Out of range: no texture position; a burn there is not recorded at all.
    model->recordBulletImpact({0, 0, 0}, {0, 0, 1}, 5.0f, 99, 0.0f, 0.0f, glm::vec3(0.5f), 0, WoundKind::Bullet, 0.0f, 0);
    EXPECT_EQ(model->impacts[2].uv, glm::vec2(-1.0f));
    EXPECT_FLOAT_EQ(model->impacts[2].footprint, 0.026f);
    model->recordBulletImpact({0, 0, 0}, {0, 0, 1}, 6.0f, 99, 0.0f, 0.0f, glm::vec3(0.5f), 0, WoundKind::Burn, 1.0f, 0);
    EXPECT_EQ(model->nextImpactSlot, 3);
}

TEST_F(ModelWounds, AnEmptyRingIsSentOnceThenSkipped)
{
    auto& program = static_cast<krtest::RecordingProgram&>(*model->shader->program);
    model->uploadBulletImpacts(model->shader.get());
    model->uploadBulletImpacts(model->shader.get());
    EXPECT_EQ(program.count("impactTimes"), 1);
    add(WoundKind::Bullet, 1.0f);
    model->uploadBulletImpacts(model->shader.get());
    model->uploadBulletImpacts(model->shader.get());
    EXPECT_EQ(program.count("impactTimes"), 3);
    EXPECT_EQ(program.last("impactWoundParams")[2], 0.0f); // slot 0: cell 0 mod 3
}

void writeImage(const std::filesystem::path& path, int width, int height)
{
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4);
}

TEST_F(ModelWounds, AMatchingDartImageAddsARowOfFourCells)
{
    krtest::TempDirectory folder;
    writeImage(folder / "collar.png", 1024, 1024);
    writeImage(folder / "blood.png", 1024, 1024);
    writeImage(folder / "dart.png", 512, 512);
    writeImage(folder / "small.png", 400, 400);
    const auto path = [&](const char* name) { return (folder / name).string(); };

    testing::internal::CaptureStdout();
    ASSERT_TRUE(KRGeometry::LoadWoundAtlases(path("collar.png"), path("blood.png"), path("dart.png"), path("dart.png")));
    EXPECT_EQ(KRGeometry::s_wound_collar_texture->desc().height, 1280);
    EXPECT_EQ(KRGeometry::s_wound_blood_texture->desc().width, 1024);
    EXPECT_TRUE(KRGeometry::s_dart_cells_loaded);
    EXPECT_FLOAT_EQ(KRGeometry::s_wound_atlas_cell_v, 0.2f);

    ASSERT_TRUE(KRGeometry::LoadWoundAtlases(path("collar.png"), path("blood.png"), path("small.png"), path("dart.png")));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(KRGeometry::s_wound_collar_texture->desc().height, 1024);
    EXPECT_FALSE(KRGeometry::s_dart_cells_loaded);
    EXPECT_FLOAT_EQ(KRGeometry::s_wound_atlas_cell_v, 0.25f);
    EXPECT_THAT(log, testing::HasSubstr("[WoundDecals] Dart atlas '" + path("small.png") +
                                        "' cell size does not match the wound atlas; dart draws procedurally"));
    EXPECT_THAT(log, testing::HasSubstr("[WoundDecals] Loaded collar atlas: " + path("collar.png") + " (1024x1024)"));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(KRGeometry::LoadWoundAtlases(path("missing.png"), path("blood.png"), "", ""));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("[WoundDecals] Failed to load collar atlas"));
    EXPECT_FALSE(KRGeometry::s_wound_atlases_loaded);
}

} // namespace
