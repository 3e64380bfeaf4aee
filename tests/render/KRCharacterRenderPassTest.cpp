// The character pass with stand-in characters on a recording device: the 128-tile draw distance,
// the frustum (which dead creatures skip), entity bodies that have faded out, glows and their pulse,
// the network's players, death bodies and replicated hunters (skipped on the host), the editor's and
// trophy room's exclusions, and the frame-wide inputs of the shared character program.
#include "support/LegacyMapWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/KRCharacterRenderPass.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Pass = KRCharacterRenderPass;

std::shared_ptr<KRGeometry> triangleModel()
{
    std::vector<Vertex> vertices(3);
    vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
    vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    return std::make_shared<KRGeometry>(vertices, std::vector<std::uint32_t>{0, 1, 2}, nullptr, "dinosaur");
}

class StandInCreature final : public Pass::Creature {
public:
    StandInCreature(KRGeometry* model, glm::vec3 at, bool dead = false) : m_model(model), m_at(at), m_dead(dead) {}
    int draws = 0;
    int furDraws = 0;
    int prepared = 0;
    float rain = -1.0f;
    float surface = 0.0f;
    std::optional<Pass::Glow> glowing;
    std::uint64_t identifier = 0;

    KRGeometry* geometry() const override { return m_model; }
    glm::vec3 position() const override { return m_at; }
    void worldBox(glm::vec3& minimum, glm::vec3& maximum) const override
    {
        minimum = m_at - glm::vec3(1.0f);
        maximum = m_at + glm::vec3(1.0f);
    }
    void prepareForRender(Transform&, const Camera&, double) override { ++prepared; }
    void render(const KRRhiFixedFunction* state) override
    {
        ASSERT_TRUE(state && *state == Pass::creatureState());
        ++draws;
    }
    void renderFur(const KRRhiFixedFunction*, float, bool) override { ++furDraws; }
    void setRainIntensity(float intensity) override { rain = intensity; }
    void setUnderwaterState(float level, const glm::vec3&, float, float) override { surface = level; }
    bool isDead() const override { return m_dead; }
    std::uint64_t id() const override { return identifier; }
    std::optional<Pass::Glow> glow() const override { return glowing; }
    glm::vec3 glowWorldPosition() const override { return m_at + glm::vec3(0.0f, 2.0f, 0.0f); }
    float configuredScale() const override { return 2.0f; }

private:
    KRGeometry* m_model;
    glm::vec3 m_at;
    bool m_dead;
};

class StandInTerrain final : public Pass::Terrain {
public:
    int fogSetups = 0;
    void setupFogUniforms(ShaderProgram&, int, int, int) override { ++fogSetups; }
    float cloudShadowStrength() const override { return 0.5f; }
    void applyCloudExposure(ShaderProgram&) override {}
    float waterWaveAmpScaleAt(float, float) const override { return 1.0f; }
    float waterSwellScaleAt(float, float) const override { return 1.0f; }
    float visibilityMultiplier() const override { return 0.8f; }
    float windInfluence() const override { return 0.2f; }
    int timeOfDay() const override { return 0; }
    bool raySoftShadows() const override { return false; }
    KRTerrainRayScene* rayScene() const override { return scene; }
    KRTerrainRayScene* scene = nullptr;
};

// Keeps what the pass asks of the creature structure.
class RecordingRayScene final : public KRTerrainRayScene {
public:
    struct Update {
        std::size_t casters;
        glm::vec3 viewer;
        float radius;
    };
    std::vector<Update> updates;
    KRRhiTopLevelAS* accelerationStructure() const override { return nullptr; }
    KRRhiTopLevelAS* creatureStructure() const override { return nullptr; }
    KRRhiBuffer* cutoutBuffer() const override { return nullptr; }
    KRRhiTexture* alphaMasks() const override { return nullptr; }
    KRRhiTexture* colourTexture() const override { return nullptr; }
    void bindTo(KRRhiShaderProgram&) override {}
    void updateCreatures(const std::vector<CreatureCaster>& casters, const glm::vec3& viewer, float radius) override
    {
        updates.push_back({casters.size(), viewer, radius});
    }
};

class StandInGlows final : public Pass::GlowSprites {
public:
    struct Sprite {
        glm::vec3 position, color;
        float size;
    };
    std::vector<Sprite> sprites;
    int draws = 0;
    void clear() override { sprites.clear(); }
    void add(const glm::vec3& position, const glm::vec3& color, float size) override
    {
        sprites.push_back({position, color, size});
    }
    void draw(const Camera&) override { ++draws; }
    float hourStrength(int) const override { return 1.0f; }
};

class StandInWeapons final : public Pass::HeldWeapons {
public:
    std::vector<std::uint64_t> held, droppedKeys;
    int renders = 0;
    Pass::WeaponConfig weapon;
    void begin() override { held.clear(); }
    void add(std::uint64_t key, Pass::Body&, const Pass::WeaponConfig&, const std::string&) override
    {
        held.push_back(key);
    }
    void dropped(std::uint64_t key, Pass::Body&, const Pass::WeaponConfig&, const Pass::GroundHeight&, double) override
    {
        droppedKeys.push_back(key);
    }
    const Pass::WeaponConfig* findWeapon(const KRGameConfiguration&, int, int, const std::string&) override
    {
        return &weapon;
    }
    void render(const Camera&, const Pass::HeldWeaponState&) override { ++renders; }
};

class StandInAvatar final : public Pass::PlayableCreature {
public:
    int draws = 0;
    Pass::Body* body() const override { return nullptr; }
    void render(Transform&, const Camera&, const KRRhiFixedFunction*) override { ++draws; }
};

struct CharacterFixture : ::testing::Test {
    krtest::RecordingDevice device;
    krtest::ModelDeviceScope models{device};
    krtest::TempDirectory folder;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::unique_ptr<V2MapFile> map;
    std::shared_ptr<KRGeometry> model = triangleModel();
    StandInTerrain terrain;
    StandInGlows* glows = nullptr;
    StandInWeapons weapons;
    StandInAvatar avatar;
    KRGameConfiguration config;
    Transform transform;
    // Looking along +x from just above the ground at the player's tile (0, 0).
    Camera camera{glm::vec3(0.0f, 10.0f, 0.0f), 1.2f, 1.0f, 0.5f, 5000.0f};
    std::vector<Pass::Creature*> creatures;
    std::vector<Pass::Body*> bodies;
    std::vector<Pass::Hunter> hunters;
    std::optional<Pass::NetworkView> network;
    bool editor = false;
    int queuedGlowCalls = 0;

    CharacterFixture()
    {
        krtest::LegacyMapWriter(KRMapType::Small).writeTo(folder / "AREA.MAP");
        map = std::make_unique<V2MapFile>(KRMapType::Small, (folder / "AREA.MAP").string(), resources, false);
        camera.SetLookAt(glm::vec3(1.0f, 0.0f, 0.0f));
    }
    Pass makePass(std::function<std::vector<KRTerrainRayScene::CreatureCaster>()> rayCasters = {})
    {
        Pass::Dependencies deps;
        deps.rayCasters = std::move(rayCasters);
        deps.device = &device;
        deps.terrain = [this] { return &terrain; };
        deps.map = [this] { return map.get(); };
        deps.resources = [this] { return resources.get(); };
        deps.player = [] { return std::make_optional(std::make_pair(glm::ivec2(0), false)); };
        deps.playableCreature = [this] { return &avatar; };
        deps.creatures = [this] { return creatures; };
        deps.entityBodies = [this] { return bodies; };
        deps.hunters = [this] { return hunters; };
        deps.network = [this] { return network; };
        deps.transform = &transform;
        deps.config = &config;
        deps.editorOrTrophyRoom = editor;
        deps.heldWeapons = &weapons;
        deps.weaponForPlayer = [this](std::uint8_t) { return &weapons.weapon; };
        deps.weaponForKey = [this](std::uint64_t) { return &weapons.weapon; };
        deps.queueGlows = [this](Pass::GlowSprites&, double) { ++queuedGlowCalls; };
        deps.makeGlowSprites = [this](KRRhiDevice*, const std::string&) {
            auto made = std::make_unique<StandInGlows>();
            glows = made.get();
            return made;
        };
        deps.clock = [] { return 0.25; };
        return Pass(std::move(deps));
    }
};

TEST_F(CharacterFixture, CreaturesAreCulledByTileDistanceAndByTheFrustumUnlessDead)
{
    struct Case {
        const char* what;
        glm::vec3 at;
        bool dead;
        bool drawn;
    };
    const Case cases[] = {
        {"exactly 128 tiles ahead", {2048.0f, 0.0f, 0.0f}, false, true},
        {"just beyond 128 tiles", {2048.5f, 0.0f, 0.0f}, false, false},
        {"alive behind the camera", {-100.0f, 0.0f, 0.0f}, false, false},
        {"dead behind the camera", {-100.0f, 0.0f, 0.0f}, true, true},
        {"dead beyond 128 tiles", {0.0f, 0.0f, -2049.0f}, true, false},
    };
    std::vector<std::unique_ptr<StandInCreature>> made;
    for (const Case& c : cases) {
        made.push_back(std::make_unique<StandInCreature>(model.get(), c.at, c.dead));
        made.back()->glowing = Pass::Glow{};
        creatures.push_back(made.back().get());
    }
    creatures.push_back(nullptr);
    Pass pass = makePass();
    pass.run({&camera});
    int glowing = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->draws, cases[i].drawn ? 1 : 0) << cases[i].what;
        EXPECT_EQ(made[i]->furDraws, made[i]->draws) << cases[i].what;
        glowing += cases[i].drawn && !cases[i].dead;
    }
    // Only the living drawn creature glows; dead ones never do.
    ASSERT_NE(glows, nullptr);
    ASSERT_EQ(static_cast<int>(glows->sprites.size()), glowing);
    EXPECT_EQ(glows->sprites[0].position, glm::vec3(2048.0f, 2.0f, 0.0f));
    EXPECT_EQ(glows->sprites[0].size, 2.0f);
    EXPECT_EQ(glows->draws, 1);
}

TEST_F(CharacterFixture, TheFramesCastersReposeTheRaySceneOnceWithinTheDrawDistance)
{
    int asked = 0;
    const auto casters = [&] {
        ++asked;
        return std::vector<KRTerrainRayScene::CreatureCaster>(3);
    };
    makePass(casters).run({&camera});
    EXPECT_EQ(asked, 0) << "no ray scene: no casters made";

    RecordingRayScene scene;
    terrain.scene = &scene;
    makePass().run({&camera});
    EXPECT_TRUE(scene.updates.empty()) << "no casters given";
    makePass(casters).run({&camera});
    ASSERT_EQ(scene.updates.size(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(scene.updates[0].casters, 3u);
    EXPECT_EQ(scene.updates[0].viewer, camera.position);
    EXPECT_FLOAT_EQ(scene.updates[0].radius, 128.0f * map->getTileLength());
}

TEST_F(CharacterFixture, EntityBodiesThatHaveFadedOutAreNotDrawnAndOthersGetTheRain)
{
    auto faded = triangleModel();
    faded->customAlpha = 0.0f;
    StandInCreature visible(model.get(), {100.0f, 0.0f, 0.0f});
    StandInCreature gone(faded.get(), {100.0f, 0.0f, 5.0f});
    bodies = {&visible, &gone, nullptr};
    Pass pass = makePass();
    Pass::Frame frame{&camera};
    frame.rainIntensity = 0.7f;
    pass.run(frame);
    EXPECT_EQ(visible.draws, 1);
    EXPECT_EQ(visible.rain, 0.7f);
    EXPECT_EQ(gone.draws, 0);
}

TEST_F(CharacterFixture, GlowPulse)
{
    struct Case {
        float hz, depth, t;
        std::uint64_t id;
        float pulse;
    };
    for (const Case& c : {
             Case{0.0f, 1.0f, 0.75f, 0, 1.0f},  // no pulse: steady
             Case{1.0f, 1.0f, 0.25f, 0, 1.0f},  // crest
             Case{1.0f, 1.0f, 0.75f, 0, 0.0f},  // full depth goes out in the lower half
             Case{1.0f, 0.5f, 0.75f, 0, 0.5f},  // half depth keeps half
             Case{1.0f, 1.0f, 0.0f, 997 + 249, std::pow(std::sin(2.0f * 3.14159265f * 249.0f / 997.0f), 3.0f)},
         }) {
        Pass::Glow glow;
        glow.pulseHz = c.hz;
        glow.pulseDepth = c.depth;
        EXPECT_NEAR(Pass::glowPulse(glow, c.t, c.id), c.pulse, 1e-4f) << c.hz << " " << c.depth << " " << c.t;
    }
}

TEST_F(CharacterFixture, TheHostSkipsReplicatedHuntersAndAPlayerWithADeathBodyShowsOnlyThatBody)
{
    StandInCreature player(model.get(), {100.0f, 0.0f, 0.0f});
    StandInCreature deathBody(model.get(), {110.0f, 0.0f, 0.0f});
    StandInCreature otherPlayer(model.get(), {120.0f, 0.0f, 0.0f});
    StandInCreature replicated(model.get(), {130.0f, 0.0f, 0.0f});
    for (const bool hosting : {true, false}) {
        for (StandInCreature* body : {&player, &deathBody, &otherPlayer, &replicated}) {
            body->draws = 0;
        }
        network = Pass::NetworkView{hosting ? 3 : 2, hosting, {{1, &player}, {2, &otherPlayer}}, {{1, &deathBody}},
                                    {{0x55, &replicated, false, false}}};
        Pass pass = makePass();
        pass.run({&camera});
        EXPECT_EQ(player.draws, 0);
        EXPECT_EQ(deathBody.draws, 1);
        EXPECT_EQ(otherPlayer.draws, 1);
        EXPECT_EQ(replicated.draws, hosting ? 0 : 1) << hosting;
        EXPECT_EQ(weapons.droppedKeys.back(), 1u | (Pass::kPlayerKeyTag << 32));
        std::vector<std::uint64_t> held{2u | (Pass::kPlayerKeyTag << 32)};
        if (!hosting) {
            held.push_back(0x55);
        }
        EXPECT_EQ(weapons.held, held) << hosting;
    }
    // A session that is only connecting draws none of the network's characters.
    deathBody.draws = 0;
    network->connectionState = 1;
    Pass pass = makePass();
    pass.run({&camera});
    EXPECT_EQ(deathBody.draws, 0);
}

TEST_F(CharacterFixture, TheEditorAndTrophyRoomDrawNoPlayableCreatureWeaponsOrQueuedGlows)
{
    StandInCreature hunterBody(model.get(), {100.0f, 0.0f, 0.0f});
    hunters = {{7, &hunterBody, 0, 0, "rifle", false, false}};
    for (const bool excluded : {false, true}) {
        editor = excluded;
        avatar.draws = 0;
        hunterBody.draws = 0;
        weapons.renders = 0;
        weapons.held.clear();
        queuedGlowCalls = 0;
        Pass pass = makePass();
        pass.run({&camera});
        EXPECT_EQ(avatar.draws, excluded ? 0 : 1);
        EXPECT_EQ(weapons.renders, excluded ? 0 : 1);
        EXPECT_EQ(weapons.held.size(), excluded ? 0u : 1u);
        EXPECT_EQ(queuedGlowCalls, excluded ? 0 : 1);
        EXPECT_EQ(hunterBody.draws, 1); // the hunter itself is drawn either way
    }
    EXPECT_EQ(weapons.held, std::vector<std::uint64_t>{});
}

TEST_F(CharacterFixture, NothingIsDrawnWithoutObjectsOrATerrain)
{
    StandInCreature creature(model.get(), {100.0f, 0.0f, 0.0f});
    creatures = {&creature};
    Pass pass = makePass();
    Pass::Frame hidden{&camera};
    hidden.showObjects = false;
    pass.run(hidden);
    EXPECT_EQ(creature.draws, 0);
    Pass::Dependencies noTerrain;
    noTerrain.creatures = [&] { return creatures; };
    noTerrain.map = [this] { return map.get(); };
    Pass bare(std::move(noTerrain));
    bare.run({&camera});
    EXPECT_EQ(creature.draws, 0);
    EXPECT_EQ(terrain.fogSetups, 0);
}

TEST_F(CharacterFixture, TheSharedCharacterProgramGetsTheFrameInputsOnce)
{
    StandInCreature first(model.get(), {100.0f, 0.0f, 0.0f});
    StandInCreature second(model.get(), {110.0f, 0.0f, 0.0f});
    creatures = {&first, &second};
    Pass pass = makePass();
    Pass::Frame frame{&camera};
    frame.weatherVeil = 0.4f;
    pass.run(frame);
    const auto& program = static_cast<const krtest::RecordingProgram&>(*model->shader->program);
    EXPECT_EQ(terrain.fogSetups, 1);
    EXPECT_EQ(program.count("weatherVeil"), 1);
    EXPECT_EQ(program.last("weatherVeil"), std::vector<float>{0.4f});
    EXPECT_EQ(program.last("enableCloudShadows"), std::vector<float>{0.0f}); // the resource file has no sky
    EXPECT_EQ(program.last("hasEnvCubemap"), std::vector<float>{0.0f});      // no probe: the fallback
    EXPECT_EQ(program.last("envCubemapMix"), std::vector<float>{1.0f});
    EXPECT_EQ(program.last("envCubemapPrev"), std::vector<float>{12.0f});
}

} // namespace
