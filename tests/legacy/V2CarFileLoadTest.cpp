#include "legacy/KRAnimation.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/libZQ2Sound.h"
#include "audio/core/KRAudioSource.h"
#include "render/core/KRFurMaterial.h"
#include "support/Legacy3dfWriter.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using krtest::Legacy3dfWriter;
using krtest::LegacyCarWriter;
using krtest::TempDirectory;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Legacy models build their geometry on a render device: every test of this program gets a null one.
class ModelDeviceEnvironment : public testing::Environment {
public:
    void SetUp() override { m_scope = std::make_unique<krtest::ModelDeviceScope>(); }
    void TearDown() override { m_scope.reset(); }

private:
    std::unique_ptr<krtest::ModelDeviceScope> m_scope;
};

[[maybe_unused]] testing::Environment* const modelDeviceEnvironment =
    testing::AddGlobalTestEnvironment(new ModelDeviceEnvironment);

// Loads a model, returning it with what it wrote to standard output.
std::unique_ptr<V2CarFile> loadCapturing(const std::filesystem::path& path, std::string* log,
                                         KRPathUtilities::SidecarOverrides overrides = {})
{
    testing::internal::CaptureStdout();
    std::unique_ptr<V2CarFile> model;
    try {
        model = std::make_unique<V2CarFile>(path.string(), false, overrides);
    } catch (...) {
        *log = testing::internal::GetCapturedStdout();
        throw;
    }
    *log = testing::internal::GetCapturedStdout();
    return model;
}

// A one-triangle model with one clip of one frame.
LegacyCarWriter triangle()
{
    LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    return writer;
}

// A "face_zone" array of count entries, zoneOf(i) for face i.
std::string faceZoneList(int count, int (*zoneOf)(int))
{
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        list += std::to_string(zoneOf(i)) + (i + 1 < count ? "," : "");
    }
    return list + "]";
}

std::vector<std::vector<glm::vec3>> stillFrames(const LegacyCarWriter& writer, int count)
{
    std::vector<glm::vec3> pose;
    for (const auto& v : writer.vertices()) {
        pose.push_back(v.position);
    }
    return std::vector<std::vector<glm::vec3>>(static_cast<std::size_t>(count), pose);
}

} // namespace

TEST(V2CarFileLoad, RigidBodyWithClipsSoundsAndFaces)
{
    TempDirectory folder;
    const auto path = LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR");
    std::string log;
    const auto model = loadCapturing(path, &log);
    EXPECT_EQ(model->name, "RigidBody");
    EXPECT_THAT(model->animationNames, ElementsAre("IDLE", "WALK", "RUN"));
    EXPECT_EQ(model->getAnimationDurationMs("IDLE"), 400);
    EXPECT_EQ(model->getAnimationDurationMs("WALK"), 1000);
    EXPECT_EQ(model->getAnimationDurationMs("RUN"), 800);
    EXPECT_EQ(model->getSoundForAnimation("WALK")->getSound()->getName(), "Step");
    EXPECT_EQ(model->getSoundForAnimation("RUN")->getSound()->getName(), "Roar");
    EXPECT_EQ(model->getSoundForAnimation("RUN")->getSound()->getFrequency(), 22050u);
    EXPECT_TRUE(model->getSoundForAnimation("RUN")->isValid());
    EXPECT_EQ(model->mortalFaceCount, 12);
    EXPECT_TRUE(model->hasMortalFaces);
    EXPECT_FALSE(model->hasMaterialFaces);
    ASSERT_EQ(model->faceUVs.size(), 36u);
    EXPECT_FLOAT_EQ(model->faceUVs[0].u1, 0.5f);
    EXPECT_FLOAT_EQ(model->faceUVs[0].v1, 0.5f);   // row 64 of a 128-row texture
    EXPECT_FLOAT_EQ(model->faceUVs[0].v2, 127.0f / 128.0f);
    const auto geometry = model->getGeometry();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->getVertices().size(), 36u * 3);
    EXPECT_EQ(geometry->shader, KRGeometry::GetCachedShader("dinosaur"));
    // The mesh is in doubled legacy units: the torso top at legacy y 30 stands at 60.
    EXPECT_FLOAT_EQ(geometry->GetRestPoseBounds().second.y, 60.0f);
    const auto& texture = *geometry->getTexture();
    EXPECT_EQ(texture.getWidth(), 256);
    EXPECT_EQ(texture.getHeight(), 256);
    EXPECT_EQ(texture.pixels()[127 * 256], 0xFFFF);   // row 127 is read, opaque
    EXPECT_EQ(texture.pixels()[128 * 256] & 0x8000, 0);   // rows 128 … 255 are empty
    EXPECT_THAT(log, HasSubstr("Loading " + path.string()));
    EXPECT_THAT(log, HasSubstr("Loaded animation: WALK"));
    EXPECT_THAT(log, HasSubstr("Loaded audio Roar"));
    EXPECT_THAT(log, HasSubstr("Loaded OK " + path.string()));
}

// Without building textures a model loads as before with an empty texture in its geometry.
TEST(V2CarFileLoad, WithoutTexturesEverythingElseLoads)
{
    TempDirectory folder;
    const auto path = LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR");
    std::string log;
    const auto full = loadCapturing(path, &log);
    const krtest::ScopedValue<bool> withoutTextures(V2CarFile::s_buildTextures, false);
    const auto checked = loadCapturing(path, &log);
    EXPECT_EQ(checked->animationNames, full->animationNames);
    EXPECT_EQ(checked->getSoundNames(), full->getSoundNames());
    EXPECT_EQ(checked->mortalFaceCount, full->mortalFaceCount);
    ASSERT_EQ(checked->faceUVs.size(), full->faceUVs.size());
    EXPECT_FLOAT_EQ(checked->faceUVs[0].v2, full->faceUVs[0].v2);
    EXPECT_EQ(checked->getGeometry()->getVertices().size(), full->getGeometry()->getVertices().size());
    const KRTexture& texture = *checked->getGeometry()->getTexture();
    EXPECT_EQ(texture.getWidth(), 0);
    EXPECT_TRUE(texture.pixels().empty());
}

TEST(V2CarFileLoad, NamesAreCutTrimmedAndDuplicatesKept)
{
    TempDirectory folder;
    LegacyCarWriter writer = triangle();
    writer.name(std::string(32, 'N'));
    const auto frames = stillFrames(writer, 2);
    writer.animation("WALK  ", 10, frames, 1).animation("WALK", 20, frames, 0).animation("LAST", 5, frames, -1);
    writer.sound("Roar", {1, 2, 3}).sound("Step", {4, 5});
    std::string log;
    const auto model = loadCapturing(writer.writeTo(folder / "DUP.CAR"), &log);
    EXPECT_EQ(model->name, std::string(31, 'N'));
    EXPECT_THAT(model->animationNames, ElementsAre("WALK", "WALK", "LAST"));
    EXPECT_EQ(model->animations.size(), 2u);
    EXPECT_EQ(model->animations.at("WALK")->getKps(), 10);   // the first clip of a name wins
    EXPECT_EQ(model->animationSoundIndex.at("WALK"), 0);     // the later binding wins
    EXPECT_FALSE(model->getSoundForAnimation("LAST"));
}

TEST(V2CarFileLoad, SoundTableEdgeCases)
{
    struct Case {
        const char* label;
        bool emptySound;
        int soundIndex;
        bool table;
        bool bound;
        const char* line;
    };
    const Case cases[] = {
        {"empty sound slot", true, 0, true, false, nullptr},
        {"index equal to the count", false, 1, true, false, "Attempted to load audio index 1, which exceeds max."},
        {"no sounds and no table", false, -2, false, false, nullptr},
        {"bound", false, 0, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDirectory folder;
        LegacyCarWriter writer = triangle();
        writer.animation("IDLE", 10, stillFrames(writer, 1), c.soundIndex);
        if (c.soundIndex != -2) {
            writer.sound("Only", c.emptySound ? std::vector<std::int16_t>{} : std::vector<std::int16_t>{7, 8});
        }
        if (!c.table) {
            writer.withoutSoundTable();
        }
        std::string log;
        const auto model = loadCapturing(writer.writeTo(folder / "S.CAR"), &log);
        EXPECT_EQ(model->getSoundForAnimation("IDLE") != nullptr, c.bound);
        EXPECT_EQ(model->createSoundForAnimation("IDLE") != nullptr, c.bound);
        if (c.line) {
            EXPECT_THAT(log, HasSubstr(c.line));
        }
        if (c.emptySound) {
            EXPECT_EQ(model->sounds.size(), 1u);
            EXPECT_FALSE(model->sounds[0]);
            EXPECT_FALSE(model->audioSources[0]);
        }
    }
}

// Counts and lengths are checked against the file before anything is allocated; a short or
// inflated file is refused with a message and never read past its end.
TEST(V2CarFileLoad, RefusesTruncatedInflatedAndInconsistentFiles)
{
    struct Case {
        const char* label;
        LegacyCarWriter writer;
        std::size_t dropLast;
        const char* message;
    };
    const LegacyCarWriter body = LegacyCarWriter::rigidBody();
    const Case cases[] = {
        {"missing sound table", body, 4, "ends early"},
        {"cut inside a sound", body, 200, "ends early"},
        {"cut inside the faces", body, body.bytes().size() - 60, "ends early"},
        {"header only", body, body.bytes().size() - 10, "ends early"},
        {"inflated vertex count", LegacyCarWriter(body).headerCount("vertices", 1 << 30), 0, "vertex count of 1073741824"},
        {"inflated face count", LegacyCarWriter(body).headerCount("faces", 0x7FFFFFFF), 0, "face count"},
        {"negative animation count", LegacyCarWriter(body).headerCount("animations", -1), 0, "negative animation count"},
        {"inflated sound count", LegacyCarWriter(body).headerCount("sounds", 1 << 28), 0, "sound count"},
        {"negative texture size", LegacyCarWriter(body).headerCount("texture", -512), 0, "negative texture size"},
        {"face beyond the vertices", LegacyCarWriter(triangle()).face(0, 1, 3), 0, "face 1 names vertex 3, but the model has 3 vertices"},
        {"negative face index", LegacyCarWriter(triangle()).face(-1, 1, 2), 0, "face 1 names vertex -1"},
        {"cut inside the texture", triangle(), 100, "ends early"},
    };
    // A model that builds no texture keeps every check of the file.
    for (bool buildTextures : {true, false}) {
        const krtest::ScopedValue<bool> textures(V2CarFile::s_buildTextures, buildTextures);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (buildTextures ? "" : ", no texture built"));
            TempDirectory folder;
            const auto path = c.writer.writeTo(folder / "BAD.CAR", c.dropLast);
            std::string log;
            try {
                loadCapturing(path, &log);
                ADD_FAILURE() << "loaded";
            } catch (const std::exception& error) {
                EXPECT_THAT(error.what(), HasSubstr(c.message));
            }
            EXPECT_THAT(log, HasSubstr("Failed to load " + path.string() + ": "));
        }
    }
    std::string log;
    EXPECT_THROW(loadCapturing(std::filesystem::path("/nonexistent/NONE.CAR"), &log), std::exception);
}

TEST(V2CarFileLoad, AClipWithoutFrameRateHasNoDuration)
{
    TempDirectory folder;
    LegacyCarWriter writer = triangle();
    writer.animation("STILL", 0, stillFrames(writer, 3)).animation("NEG", -5, stillFrames(writer, 3));
    std::string log;
    const auto model = loadCapturing(writer.writeTo(folder / "K.CAR"), &log);
    EXPECT_EQ(model->getAnimationDurationMs("STILL"), 0);
    EXPECT_EQ(model->getAnimationDurationMs("NEG"), 0);
    EXPECT_EQ(model->animations.at("STILL")->getFrameCount(), 3);
}

TEST(V2CarFileLoad, PropFilesSkipBonesAndTakeTheirStem)
{
    TempDirectory folder;
    Legacy3dfWriter prop;
    prop.vertex({0, 0, 0}).vertex({2, 0, 0}).vertex({0, 3, 0}).face(0, 1, 2, 0x40).bones(3).texture(2, 0x1234);
    const auto path = prop.writeTo(folder / "ThisIsAVeryLongPropNameOfMoreThan31.3DF");
    krtest::writeFile(folder / "ThisIsAVeryLongPropNameOfMoreThan31_rig.json", R"({"subdivide": {"levels": 1}, "bones": []})");
    std::string log;
    const auto model = loadCapturing(path, &log);
    EXPECT_EQ(model->name, std::string("ThisIsAVeryLongPropNameOfMoreThan31").substr(0, 31));
    EXPECT_TRUE(model->animations.empty());
    EXPECT_TRUE(model->sounds.empty());
    EXPECT_TRUE(model->hasMaterialFaces);
    EXPECT_EQ(model->getGeometry()->getVertices().size(), 3u);
    EXPECT_EQ(model->getGeometry()->getTexture()->pixels()[256], 0x9234);   // the texels were read, and are opaque
    EXPECT_EQ(model->vertexCountBeforeSubdivision, 0);                       // props are never subdivided
    EXPECT_THAT(model->rigPath, HasSubstr("_rig.json"));
    EXPECT_FLOAT_EQ(model->faceUVs[0].v0, 0.0f);

    const auto truncated = Legacy3dfWriter(prop).writeTo(folder / "CUT.3DF", 20);
    EXPECT_THROW(loadCapturing(truncated, &log), std::exception);
    const auto inflated = Legacy3dfWriter(prop).headerCount("bones", 1 << 30).writeTo(folder / "BONES.3DF");
    EXPECT_THROW(loadCapturing(inflated, &log), std::exception);
    EXPECT_THAT(log, HasSubstr("bone count"));
}

TEST(V2CarFileLoad, ModelAndSidecarsAreFoundWhateverTheirLetterCase)
{
    TempDirectory folder;
    LegacyCarWriter::rigidBody().writeTo(folder / "Raptor.CAR");
    krtest::writeFile(folder / "RAPTOR_HITZONES.JSON",
                      R"({"zones": [{"name": "all"}], "face_zone": )" + faceZoneList(36, [](int) { return 0; }) + "}");
    std::string log;
    const auto model = loadCapturing(folder / "raptor.car", &log);
    EXPECT_EQ(model->getGeometry()->getHitZoneDefs().size(), 1u);
}

TEST(V2CarFileLoad, ResponseConfigurationSetsTextureParameters)
{
    struct Case {
        const char* label;
        std::string json;
        KRTexture::ResponseParams params;
        const char* line;
        bool fur;
    };
    const auto defaults = KRTexture::kDefaultResponse;
    const Case cases[] = {
        {"full", R"({"transmit": {"tint": [1, 0.5, 0.25], "gain": 2, "distortion": 0.1, "power": 3},
                     "response": {"retroGain": 0.5, "retroSharpness": 8, "emissiveGain": 0.75}})",
         {1, 0.5f, 0.25f, 2, 0.1f, 3, 0.5f, 8, 0.75f}, "[V2CarFile] Response params loaded: ", false},
        {"two-number tint", R"({"transmit": {"tint": [1, 0]}})", defaults, "Response params loaded", false},
        {"bad json", R"({"transmit": )", defaults, "[V2CarFile] Bad response JSON '", false},
        {"wrong type", R"({"transmit": {"gain": "loud"}})", defaults, " — using defaults", false},
        {"fur", R"({"fur": {"length": 4}})", defaults, "[V2CarFile] Fur on 36 of 36 faces", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDirectory folder;
        const auto path = LegacyCarWriter::rigidBody().writeTo(folder / "M.CAR");
        krtest::writeFile(folder / "M_response.json", c.json);
        std::string log;
        const auto model = loadCapturing(path, &log);
        const KRTexture& texture = *model->getGeometry()->getTexture();
        EXPECT_EQ(texture.responseParams, c.params);
        EXPECT_THAT(log, HasSubstr(c.line));
        EXPECT_EQ(texture.furMaterial != nullptr, c.fur);
        if (c.fur) {
            EXPECT_EQ(texture.furMaterial->shells, 16);
            EXPECT_TRUE(model->getGeometry()->getVertices()[0].flags & 0x4000);
        }
    }
}

TEST(V2CarFileLoad, CompanionMapsWaitForADeviceAndOverridesReplaceTheSearch)
{
    TempDirectory folder;
    const auto path = LegacyCarWriter::rigidBody().writeTo(folder / "M.CAR");
    krtest::writeFile(folder / "M_normal.png", "x");
    krtest::writeFile(folder / "M_response.tga", "x");
    krtest::writeFile(folder / "M_response.json", R"({"hdCutout": true, "response": {"emissiveGain": 1, "essential": true}})");
    KRPathUtilities::SidecarOverrides overrides;
    overrides.hd = (folder / "elsewhere_hd.dds").string();
    std::string log;
    const auto model = loadCapturing(path, &log, overrides);
    const KRTexture& texture = *model->getGeometry()->getTexture();
    EXPECT_EQ(texture.sidecarPaths.hd, overrides.hd);
    EXPECT_EQ(texture.sidecarPaths.normal, (folder / "M_normal.png").string());
    EXPECT_TRUE(texture.sidecarPaths.trustHdAlpha);
    EXPECT_TRUE(texture.sidecarPaths.detectHdAlpha);
    // HD surface materials are off: only the essential response map is asked for.
    EXPECT_THAT(texture.pendingMaps(), ElementsAre((folder / "M_response.tga").string()));
}

TEST(V2CarFileLoad, HitZonesFitTheFacesOrAreIgnored)
{
    struct Case {
        const char* label;
        std::string json;
        std::size_t zones;
        const char* line;
    };
    const std::string faceZones = faceZoneList(36, [](int i) { return i % 2; });
    const Case cases[] = {
        {"fits", R"({"zones": [{"name": "head", "damageMultiplier": 3, "critical": true}, {}], "face_zone": )" + faceZones + "}", 2,
         "(2 zones)"},
        {"too few faces", R"({"zones": [{}], "face_zone": [0, 0]})", 0, "has 2 faces, model has 36 - ignored"},
        {"no zones", R"({"face_zone": [0]})", 0, "[V2CarFile] Bad hit-zone JSON '"},
        {"not json", "zones", 0, " - ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDirectory folder;
        const auto path = LegacyCarWriter::rigidBody().writeTo(folder / "Z.CAR");
        krtest::writeFile(folder / "Z_hitzones.json", c.json);
        std::string log;
        const auto model = loadCapturing(path, &log);
        const auto& geometry = *model->getGeometry();
        EXPECT_EQ(geometry.getHitZoneDefs().size(), c.zones);
        EXPECT_THAT(log, HasSubstr(c.line));
        if (c.zones == 2) {
            EXPECT_EQ(geometry.getHitZoneDefs()[0].name, "head");
            EXPECT_FLOAT_EQ(geometry.getHitZoneDefs()[0].damageMultiplier, 3.0f);
            EXPECT_TRUE(geometry.getHitZoneDefs()[0].critical);
            EXPECT_EQ(geometry.getHitZoneDefs()[1].name, "zone");
            EXPECT_EQ(geometry.getFaceHitZones()[1], 1);
        }
    }
}

// The rig sidecar subdivides the mesh and its clips; hit zones follow the faces they came from.
TEST(V2CarFileLoad, RigSubdividesTheMeshAndCarriesHitZones)
{
    TempDirectory folder;
    const LegacyCarWriter body = LegacyCarWriter::rigidBody();
    const auto path = body.writeTo(folder / "SUB.CAR");
    krtest::writeFile(folder / "SUB_rig.json", R"({"vertexCount": 24, "subdivide": {"levels": 1}, "bones": [{"owner": 1, "name": "leftLeg"}]})");
    const std::string faceZones = faceZoneList(36, [](int i) { return i < 12 ? 0 : 1; });
    krtest::writeFile(folder / "SUB_hitzones.json", R"({"zones": [{"name": "torso"}, {"name": "leg"}], "face_zone": )" + faceZones + "}");
    std::string log;
    const auto model = loadCapturing(path, &log);
    EXPECT_EQ(model->vertexCountBeforeSubdivision, 24);
    EXPECT_THAT(log, HasSubstr("[V2CarFile] RigidBody: subdivided 1x: 24 -> "));
    EXPECT_THAT(log, HasSubstr("carried onto 144 subdivided faces"));
    EXPECT_EQ(model->faceUVs.size(), 144u);
    const auto& zones = model->getGeometry()->getFaceHitZones();
    ASSERT_EQ(zones.size(), 144u);
    EXPECT_EQ(zones[0], 0);     // the first four faces come from face 0 (torso)
    EXPECT_EQ(zones[143], 1);   // the last from face 35 (a leg)
    const auto walk = model->findAnimation("WALK");
    EXPECT_EQ(walk->getVertexCount(), static_cast<int>(walk->originalVertices().size()));
    EXPECT_GT(walk->getVertexCount(), 24);
    EXPECT_EQ(walk->data().size(), static_cast<std::size_t>(walk->getVertexCount()) * 16 * 3);

    krtest::writeFile(folder / "SUB_rig.json", R"({"vertexCount": 25, "subdivide": {"levels": 1}, "bones": []})");
    const auto other = loadCapturing(path, &log);
    EXPECT_THAT(log, HasSubstr("SUB_rig.json was written for 25 vertices, the model has 24; not subdivided"));
    EXPECT_EQ(other->vertexCountBeforeSubdivision, 0);
}
