#include "render/KRCharacterRenderPass.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/assets/V2Sky.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "render/KRDinosaurEnvCubemap.h"
#include "render/KRGpuTimeline.h"
#include "render/KRWaterQuery.h"
#include "render/core/Frustum.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// What one run reads once and hands to every step.
struct KRCharacterRenderPass::FrameContext {
    const Camera& camera;
    const Frame& frame;
    Terrain& terrain;
    V2MapFile& map;
    V2MapRscFile& resources;
    std::optional<SunShadow> shadows;
    glm::ivec2 playerTile{0};
    bool playerDead = false;
    bool reflections = false;
    bool furMotion = false;
    std::optional<NetworkView> network; // only while a session is connected or hosting
    KRRhiFixedFunction state = creatureState();
    Frustum frustum;
    std::vector<Body*> entityBodies;
    std::vector<Creature*> creatures;
    HeldWeapons* weapons = nullptr;
    GroundHeight ground;
    double now = 0.0;
};

namespace {

// Scales the creature-vision rim for one body drawn camouflaged, and puts it back afterwards.
class CamouflageRim {
public:
    CamouflageRim(bool camouflaged, const std::optional<float>& strength)
        : m_saved(KRGeometry::s_global_creature_vision)
    {
        const float visible = camouflaged && strength ? 1.0f - *strength : 1.0f;
        KRGeometry::s_global_creature_vision *= std::clamp(visible, 0.0f, 1.0f);
    }
    ~CamouflageRim() { KRGeometry::s_global_creature_vision = m_saved; }
    CamouflageRim(const CamouflageRim&) = delete;
    CamouflageRim& operator=(const CamouflageRim&) = delete;

private:
    float m_saved;
};

bool boxInView(const Frustum& frustum, const KRCharacterRenderPass::Body& body)
{
    glm::vec3 minimum(0.0f);
    glm::vec3 maximum(0.0f);
    body.worldBox(minimum, maximum);
    return frustum.containsAABB(minimum, maximum);
}

float tileDistance(const glm::vec2& from, const glm::vec3& position, float tileLength)
{
    return glm::length(glm::vec2(position.x, position.z) / tileLength - from);
}

// The first body or creature whose geometry has a program: all characters share one.
ShaderProgram* characterProgram(const std::vector<KRCharacterRenderPass::Body*>& bodies)
{
    for (KRCharacterRenderPass::Body* body : bodies) {
        if (body && body->geometry() && body->geometry()->shader) {
            return body->geometry()->shader.get();
        }
    }
    return nullptr;
}

} // namespace

KRCharacterRenderPass::KRCharacterRenderPass(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

KRCharacterRenderPass::~KRCharacterRenderPass() = default;

KRRhiFixedFunction KRCharacterRenderPass::creatureState()
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = true;
    state.depth.compare = KRRhiCompare::Less;
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.colorOp = state.alphaOp = KRRhiBlendOp::Add;
    state.writeMask = 15;
    state.cull = 0;
    state.frontCounterClockwise = true;
    state.fill = 0;
    state.lineWidth = 1.0f;
    return state;
}

float KRCharacterRenderPass::glowPulse(const Glow& glow, float t, std::uint64_t id)
{
    if (glow.pulseHz <= 0.0f) {
        return 1.0f;
    }
    const float phase = static_cast<float>(id % 997) / 997.0f;
    const float wave = std::max(0.0f, std::sin(2.0f * std::numbers::pi_v<float> * (glow.pulseHz * t + phase)));
    return (1.0f - glow.pulseDepth) + glow.pulseDepth * wave * wave * wave;
}

double KRCharacterRenderPass::now() const
{
    return m_deps.clock ? m_deps.clock() : krClockSeconds();
}

void KRCharacterRenderPass::run(const Frame& frame)
{
    KRProfileScope scope("Rendering_Characters");
    KRGpuTimeline::mark("Characters");
    Terrain* terrain = m_deps.terrain ? m_deps.terrain() : nullptr;
    V2MapFile* map = m_deps.map ? m_deps.map() : nullptr;
    V2MapRscFile* resources = m_deps.resources ? m_deps.resources() : nullptr;
    const auto player = m_deps.player ? m_deps.player() : std::nullopt;
    if (!frame.showObjects || !frame.camera || !player || !terrain || !map || !resources) {
        return;
    }
    FrameContext context{*frame.camera, frame, *terrain, *map, *resources};
    context.shadows = m_deps.shadows ? m_deps.shadows() : std::nullopt;
    context.playerTile = player->first;
    context.playerDead = player->second;
    context.reflections = m_deps.config && m_deps.config->video.environmentReflections;
    context.furMotion = m_deps.config && m_deps.config->video.furMotion;
    if (auto network = m_deps.network ? m_deps.network() : std::nullopt;
        network && (network->connectionState == 2 || network->connectionState == 3)) {
        context.network = std::move(network);
    }
    context.frustum = Frustum::fromMatrix(frame.camera->viewProjection);
    context.entityBodies = m_deps.entityBodies ? m_deps.entityBodies() : std::vector<Body*>{};
    context.creatures = m_deps.creatures ? m_deps.creatures() : std::vector<Creature*>{};
    context.now = now();
    if (m_deps.updateHighlight) {
        m_deps.updateHighlight(context.now, frame.camera->position);
    }
    setFrameInputs(context);
    updateRayCreatures(context);
    drawEntityBodies(context);
    drawTrophyAvatars(context);
    if (!m_glows && m_deps.makeGlowSprites) {
        const std::string folder = m_deps.config ? m_deps.config->basePath + "shaders" : "shaders";
        m_glows = m_deps.makeGlowSprites(m_deps.device, folder);
    }
    if (m_glows) {
        m_glows->clear();
    }
    drawCreatures(context);
    if (m_deps.projectiles && m_deps.transform) {
        KRProfileScope projectiles("Rendering_ProjectileModels");
        m_deps.projectiles(*frame.camera, *m_deps.transform, context.state);
    }
    drawPlayableCreature(context);
    drawHunters(context);
    drawNetworkCharacters(context);
    drawWeaponsAndGlows(context);
}

// The bodies within the draw distance of the camera become the ray scene's creature structure.
void KRCharacterRenderPass::updateRayCreatures(FrameContext& context)
{
    KRTerrainRayScene* scene = context.terrain.rayScene();
    if (scene == nullptr || !m_deps.rayCasters) return;
    scene->updateCreatures(m_deps.rayCasters(), context.camera.position,
                           kDrawDistanceTiles * context.map.getTileLength());
}

void KRCharacterRenderPass::setFrameInputs(FrameContext& context)
{
    const glm::vec3 lightDirection =
        context.shadows ? context.shadows->lightDirection : glm::vec3(-0.4f, -0.85f, -0.4f);
    if (m_deps.configureGltfFrame) {
        m_deps.configureGltfFrame(context.camera, &context.map, &context.resources, lightDirection);
    }
    std::vector<Body*> candidates(context.entityBodies.begin(), context.entityBodies.end());
    candidates.insert(candidates.end(), context.creatures.begin(), context.creatures.end());
    if (context.network) {
        for (const auto* list : {&context.network->players, &context.network->deathBodies}) {
            for (const RemotePlayer& player : *list) {
                candidates.push_back(player.body);
            }
        }
        for (const ReplicatedHunter& hunter : context.network->replicatedHunters) {
            candidates.push_back(hunter.body);
        }
    }
    ShaderProgram* program = characterProgram(candidates);
    if (!program) {
        return;
    }
    KRRhiShaderProgram& native = *program->program;
    context.terrain.setupFogUniforms(*program, 13, 14, -1);
    native.setFloat("weatherVeil", context.frame.weatherVeil);
    native.setVec3("weatherVeilTint", context.frame.weatherVeilTint);
    if (context.shadows) {
        native.setVec3("lightPosition", context.shadows->lightPosition);
        native.setVec3("rayLightDirection", context.shadows->lightDirection);
        native.setBool("raySoftShadows", context.terrain.raySoftShadows());
    }
    V2Sky* sky = context.resources.getDaySky();
    KRRhiTexture* skyTexture = sky ? sky->image().albedo() : nullptr;
    native.setBool("enableCloudShadows", skyTexture != nullptr);
    if (skyTexture) {
        native.setInt("skyTexture", 11);
        native.bindTexture("skyTexture", skyTexture);
        native.setFloat("cloudShadowStrength", context.terrain.cloudShadowStrength());
        context.terrain.applyCloudExposure(*program);
    }
    bindDinosaurEnvCubemap(program, context.reflections, m_deps.environmentProbe, m_deps.fallbackCubemap);
}

void KRCharacterRenderPass::setWaterState(FrameContext& context, Body& body)
{
    const glm::vec3 position = body.position();
    const int tileX = KRWaterQuery::toTile(&context.map, position.x);
    const int tileZ = KRWaterQuery::toTile(&context.map, position.z);
    const float surface = KRWaterQuery::surfaceHeightAt(&context.map, &context.resources, tileX, tileZ);
    if (surface == KRWaterQuery::kNoSurface) {
        body.setUnderwaterState(KRWaterQuery::kNoSurface, glm::vec3(0.0f), 0.0f, 0.0f);
        return;
    }
    body.setUnderwaterState(surface, KRWaterQuery::extinctionTintAt(&context.map, &context.resources, tileX, tileZ),
                            context.terrain.waterWaveAmpScaleAt(position.x, position.z),
                            context.terrain.waterSwellScaleAt(position.x, position.z));
}

void KRCharacterRenderPass::drawEntityBodies(FrameContext& context)
{
    const float tileLength = context.map.getTileLength();
    const glm::vec2 playerTile(context.playerTile);
    const glm::vec2 cameraTile = glm::vec2(context.camera.position.x, context.camera.position.z) / tileLength;
    for (Body* body : context.entityBodies) {
        if (!body || !body->geometry() || body->geometry()->customAlpha <= 0.0f ||
            tileDistance(playerTile, body->position(), tileLength) > kDrawDistanceTiles ||
            !boxInView(context.frustum, *body)) {
            continue;
        }
        body->setRainIntensity(context.frame.rainIntensity);
        setWaterState(context, *body);
        body->render(&context.state);
        body->renderFur(&context.state, tileDistance(cameraTile, body->position(), tileLength), context.furMotion);
    }
}

void KRCharacterRenderPass::drawTrophyAvatars(FrameContext& context)
{
    if (!context.shadows || !m_deps.trophyAvatars || !m_deps.transform) {
        return;
    }
    for (TrophyAvatar* avatar : m_deps.trophyAvatars()) {
        if (!avatar) {
            continue;
        }
        avatar->prepareForRender(*m_deps.transform, context.camera);
        KRGeometry* geometry = avatar->geometry();
        if (geometry && geometry->shader) {
            KRRhiShaderProgram& native = *geometry->shader->program;
            native.setBool("enableShadows", true);
            native.setMat4("lightSpaceMatrix", context.shadows->lightSpaceMatrix);
            native.setFloat("shadowDepthRange", context.shadows->depthRange);
            native.setFloat("shadowStrength", 1.0f);
            if (context.shadows->shadowMap) {
                native.setInt("shadowMap", 3);
                native.bindTexture("shadowMap", context.shadows->shadowMap);
            }
            native.setBool("trophyRoomMode", false);
            native.setFloat("rimLightStrength", 0.0f);
            native.setFloat("uwWaterLevel", KRWaterQuery::kNoSurface);
            bindDinosaurEnvCubemap(geometry->shader.get(), context.reflections, m_deps.environmentProbe,
                                   m_deps.fallbackCubemap);
        }
        avatar->render(&context.state);
        if (geometry) {
            geometry->DrawFurShells(&context.state, 0.0f, false);
        }
    }
}

void KRCharacterRenderPass::drawCreatures(FrameContext& context)
{
    const float tileLength = context.map.getTileLength();
    const glm::vec2 playerTile(context.playerTile);
    const glm::vec2 cameraTile = glm::vec2(context.camera.position.x, context.camera.position.z) / tileLength;
    const float hourTime = static_cast<float>(std::fmod(context.now, 3600.0));
    for (Creature* creature : context.creatures) {
        if (!creature || tileDistance(playerTile, creature->position(), tileLength) > kDrawDistanceTiles) {
            continue;
        }
        const bool alive = !creature->isDead();
        if (alive && !boxInView(context.frustum, *creature)) {
            continue;
        }
        setWaterState(context, *creature);
        creature->render(&context.state);
        creature->renderFur(&context.state, tileDistance(cameraTile, creature->position(), tileLength),
                            context.furMotion);
        const std::optional<Glow> glow = alive ? creature->glow() : std::nullopt;
        if (glow && m_glows) {
            const float strength = glowPulse(*glow, hourTime, creature->id()) * glow->intensity *
                                   m_glows->hourStrength(KRGeometry::s_global_time_of_day);
            m_glows->add(creature->glowWorldPosition(), glow->color * strength,
                         glow->size * creature->configuredScale());
        }
    }
}

void KRCharacterRenderPass::drawPlayableCreature(FrameContext& context)
{
    PlayableCreature* avatar = m_deps.playableCreature ? m_deps.playableCreature() : nullptr;
    if (m_deps.editorOrTrophyRoom || !avatar || context.playerDead || !m_deps.transform) {
        return;
    }
    Body* body = avatar->body();
    if (body) {
        setWaterState(context, *body);
    }
    avatar->render(*m_deps.transform, context.camera, &context.state);
    if (body) {
        const float tileLength = context.map.getTileLength();
        const glm::vec2 cameraTile = glm::vec2(context.camera.position.x, context.camera.position.z) / tileLength;
        body->renderFur(&context.state, tileDistance(cameraTile, body->position(), tileLength), context.furMotion);
    }
}

void KRCharacterRenderPass::drawHunters(FrameContext& context)
{
    context.weapons = m_deps.editorOrTrophyRoom ? nullptr : m_deps.heldWeapons;
    if (context.weapons) {
        context.weapons->begin();
    }
    V2MapFile* map = m_deps.map ? m_deps.map() : nullptr;
    context.ground = [map](float x, float z) { return map ? map->getInterpolatedGroundHeight(x, z) : 0.0f; };
    const std::optional<float> camouflage = m_deps.camouflageStrength ? m_deps.camouflageStrength() : std::nullopt;
    const std::vector<Hunter> hunters = m_deps.hunters ? m_deps.hunters() : std::vector<Hunter>{};
    for (const Hunter& hunter : hunters) {
        if (!hunter.body) {
            continue;
        }
        const std::uint64_t key = hunter.id | (kHunterKeyTag << 32);
        const WeaponConfig* weapon = nullptr;
        if (context.weapons && m_deps.config) {
            weapon = context.weapons->findWeapon(*m_deps.config, hunter.weaponSlot, hunter.weaponVariant,
                                                 hunter.weaponName);
        }
        if (weapon && hunter.dead) {
            context.weapons->dropped(key, *hunter.body, *weapon, context.ground, context.now);
        }
        if (!boxInView(context.frustum, *hunter.body)) {
            continue;
        }
        {
            CamouflageRim rim(hunter.camouflaged, camouflage);
            if (m_deps.transform) {
                hunter.body->prepareForRender(*m_deps.transform, context.camera, -1.0);
            }
            hunter.body->render(&context.state);
        }
        if (weapon && !hunter.dead) {
            context.weapons->add(key, *hunter.body, *weapon, m_deps.carryGrip);
        }
    }
}

void KRCharacterRenderPass::drawNetworkBody(FrameContext& context, Body& body, double time, bool camouflaged)
{
    const std::optional<float> camouflage = m_deps.camouflageStrength ? m_deps.camouflageStrength() : std::nullopt;
    CamouflageRim rim(camouflaged, camouflage);
    if (m_deps.transform) {
        body.prepareForRender(*m_deps.transform, context.camera, time);
    }
    body.render(&context.state);
    const float tileLength = context.map.getTileLength();
    const glm::vec2 cameraTile = glm::vec2(context.camera.position.x, context.camera.position.z) / tileLength;
    body.renderFur(&context.state, tileDistance(cameraTile, body.position(), tileLength), context.furMotion);
}

void KRCharacterRenderPass::drawNetworkCharacters(FrameContext& context)
{
    if (!context.network) {
        return;
    }
    const NetworkView& network = *context.network;
    const bool weaponLookups = context.weapons && m_deps.weaponForPlayer;
    for (const RemotePlayer& player : network.players) {
        const bool hasDeathBody = std::any_of(network.deathBodies.begin(), network.deathBodies.end(),
                                              [&](const RemotePlayer& dead) { return dead.id == player.id; });
        if (!player.body || hasDeathBody || !boxInView(context.frustum, *player.body)) {
            continue;
        }
        drawNetworkBody(context, *player.body, -1.0, player.camouflageWorn);
        if (const WeaponConfig* weapon = weaponLookups ? m_deps.weaponForPlayer(player.id) : nullptr) {
            context.weapons->add(player.id | (kPlayerKeyTag << 32), *player.body, *weapon, m_deps.carryGrip);
        }
    }
    for (const RemotePlayer& dead : network.deathBodies) {
        if (!dead.body) {
            continue;
        }
        if (const WeaponConfig* weapon = weaponLookups ? m_deps.weaponForPlayer(dead.id) : nullptr) {
            context.weapons->dropped(dead.id | (kPlayerKeyTag << 32), *dead.body, *weapon, context.ground, context.now);
        }
        if (boxInView(context.frustum, *dead.body)) {
            drawNetworkBody(context, *dead.body, -1.0, false);
        }
    }
    if (network.hosting) {
        return;
    }
    KRProfileScope scope("Client_NetworkAI_Render");
    for (const ReplicatedHunter& hunter : network.replicatedHunters) {
        if (!hunter.body) {
            continue;
        }
        const WeaponConfig* weapon = context.weapons && m_deps.weaponForKey ? m_deps.weaponForKey(hunter.key) : nullptr;
        if (weapon && hunter.weaponDropped) {
            context.weapons->dropped(hunter.key, *hunter.body, *weapon, context.ground, context.now);
        }
        if (!boxInView(context.frustum, *hunter.body)) {
            continue;
        }
        drawNetworkBody(context, *hunter.body, context.now, hunter.camouflaged);
        if (weapon && !hunter.weaponDropped) {
            context.weapons->add(hunter.key, *hunter.body, *weapon, m_deps.carryGrip);
        }
    }
}

void KRCharacterRenderPass::drawWeaponsAndGlows(FrameContext& context)
{
    if (context.weapons && m_deps.queueHeldExtras) {
        m_deps.queueHeldExtras(*context.weapons, context.now);
    }
    if (m_glows && m_deps.queueGlows && !m_deps.editorOrTrophyRoom) {
        m_deps.queueGlows(*m_glows, context.now);
    }
    if (context.weapons) {
        HeldWeaponState state;
        const glm::vec4& distance = KRGeometry::s_global_distance_color;
        state.distanceColor = glm::vec4(distance.r, distance.g, distance.b, context.terrain.visibilityMultiplier());
        state.visibilityMultiplier = context.terrain.visibilityMultiplier();
        state.windInfluence = context.terrain.windInfluence();
        state.timeOfDay = context.terrain.timeOfDay();
        state.now = context.now;
        state.state = &context.state;
        context.weapons->render(context.camera, state);
    }
    if (m_glows) {
        m_glows->draw(context.camera);
    }
}
