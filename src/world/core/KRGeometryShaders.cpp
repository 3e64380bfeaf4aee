// Shader variants of models (low quality, tessellated creature, ray query), one program per variant
// for the whole process, ray-scene bindings, the wind block, bone sway, per-map fog and the skin's
// companion maps.
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"

#include "config/core/KRConfigSection.h"
#include "legacy/KRBoneSway.h"
#include "legacy/KRTexture.h"
#include "platform/KRLogger.h"
#include "render/core/KRFurMaterial.h"
#include "render/core/KRRayVisibility.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr int kIntelVendor = 1;

void appendDefine(std::string& defines, const std::string& line)
{
    defines += (defines.empty() ? "" : "\n") + line;
}

bool isRayQueryKey(const std::string& key) { return key.find("_rq") != std::string::npos; }

// The vendor as the video manager records it, from the driver's vendor text.
int vendorOf(const KRRhiCaps& caps)
{
    std::string vendor = caps.vendor;
    std::transform(vendor.begin(), vendor.end(), vendor.begin(), [](unsigned char c) { return std::tolower(c); });
    return vendor.find("intel") != std::string::npos ? kIntelVendor : 0;
}

std::string shaderPath(const std::string& folder, const std::string& file)
{
    return (std::filesystem::path(folder) / file).string();
}

} // namespace

void KRGeometry::ensureShaderFolder()
{
    if (s_shader_path_initialized) {
        return;
    }
    s_shader_base_path = s_settings.shaderFolder();
    s_shader_path_initialized = true;
}

bool KRGeometry::rayQueryShaderFor(const std::string& name)
{
    if (!s_ray_query_shaders || s_low_quality_shaders) {
        return false;
    }
    if (name == "ui") {
        return s_ray_query_multisampled;
    }
    return name == "dinosaur" || name == "basic_shader";
}

std::string KRGeometry::rayQueryDefines(const std::string& name)
{
    if (!s_ray_query_multisampled && (name == "dinosaur" || name == "basic_shader")) {
        return "#define USE_RAY_VISIBILITY 1";
    }
    return "#define USE_RAY_QUERY 1";
}

bool KRGeometry::isTessellationAvailable()
{
    if (!s_tessellation_requested) {
        return false;
    }
    if (s_tessellation_supported < 0) {
        s_tessellation_supported = 0;
        if (s_shaderDevice == nullptr) {
            return false;
        }
        const KRRhiCaps& caps = s_shaderDevice->caps();
        const bool intel = vendorOf(caps) == kIntelVendor;
        if (caps.tessellation && caps.maxTessLevel >= 8 && !intel) {
            s_tessellation_supported = 1;
            s_tessellation_max_level = std::min(s_tessellation_max_level, static_cast<float>(caps.maxTessLevel));
            krConsoleLine() << "[KRGeometry] Creature tessellation enabled (max gen level " << caps.maxTessLevel << ")" << '\n';
        } else {
            krConsoleLine() << "[KRGeometry] Creature tessellation unavailable — falling back to flat meshes (max gen level "
                            << caps.maxTessLevel << (intel ? ", Intel GPU opt-out" : "") << ")" << '\n';
        }
    }
    return s_tessellation_supported == 1;
}

std::shared_ptr<ShaderProgram> KRGeometry::buildVariant(const std::string& name, const std::string& key,
                                                        const std::string& defines, bool tessellated, bool rayQuery)
{
    KRRhiDevice& device = requireDevice();
    const std::string& folder = s_shader_base_path;
    auto program = std::make_shared<ShaderProgram>(
        device, shaderPath(folder, name + ".vs"), shaderPath(folder, name + ".fs"), std::string(), defines,
        tessellated ? shaderPath(folder, name + ".tcs") : std::string(),
        tessellated ? shaderPath(folder, name + ".tes") : std::string());
    s_shader_cache[key] = program;
    if (rayQuery) {
        bindRaySceneTo(*program);
        bindRayVisibilityTo(*program);
    }
    krConsoleLine() << "[KRGeometry] Cached shader: " << key << '\n';
    return program;
}

void KRGeometry::setShader(const std::string& name)
{
    ensureShaderFolder();
    std::string key = name;
    std::string defines;
    if (s_low_quality_shaders) {
        key += "_lq";
        defines = "#define LOW_QUALITY 1";
    }
    usesTessellation = name == "dinosaur" && isTessellationAvailable();
    if (usesTessellation) {
        key += "_tess";
        appendDefine(defines, "#define USE_TESSELLATION 1");
    }
    rayQueryVariant = rayQueryShaderFor(name);
    if (rayQueryVariant) {
        key += "_rq";
        appendDefine(defines, rayQueryDefines(name));
    }
    const auto cached = s_shader_cache.find(key);
    shader = cached != s_shader_cache.end() ? cached->second : buildVariant(name, key, defines, usesTessellation, rayQueryVariant);
    shader->program->setBool("enable_transparency", true);
    shader->program->setInt("objectSurfaceMaps", KRObjectProgramUnits::surfaceMaps);
    isUIShader = name == "ui";
}

std::shared_ptr<ShaderProgram> KRGeometry::GetCachedShader(const std::string& key)
{
    const auto found = s_shader_cache.find(key);
    return found != s_shader_cache.end() ? found->second : nullptr;
}

void KRGeometry::bindRaySceneTo(ShaderProgram& program)
{
    KRRhiShaderProgram& native = *program.program;
    if (s_rayScene == nullptr || s_rayCutouts == nullptr || s_rayMasks == nullptr) {
        native.setBool("rayTracedShadows", false);
        native.setBool("rayCreatures", false);
        return;
    }
    native.bindAccelerationStructure("uScene", s_rayScene);
    native.bindStorageBuffer("RayCutouts", s_rayCutouts);
    native.bindTexture("uRayAlphaMasks", s_rayMasks);
    native.setBool("rayTracedShadows", true);
    if (s_rayCreatures != nullptr) {
        native.bindAccelerationStructure("uCreatures", s_rayCreatures);
        native.setBool("rayCreatures", true);
    }
}

void KRGeometry::bindRayScene(KRRhiTopLevelAS* scene, KRRhiBuffer* cutouts, KRRhiTexture* masks, KRRhiTopLevelAS* creatures)
{
    s_rayScene = scene;
    s_rayCutouts = cutouts;
    s_rayMasks = masks;
    s_rayCreatures = creatures;
    for (const auto& [key, program] : s_shader_cache) {
        if (isRayQueryKey(key)) {
            bindRaySceneTo(*program);
        }
    }
}

void KRGeometry::bindRayVisibilityTo(ShaderProgram& program)
{
    if (s_rayVisibility != nullptr) {
        s_rayVisibility->bind(*program.program);
    } else {
        KRRayVisibility::clear(*program.program);
    }
}

void KRGeometry::bindRayVisibility(KRRayVisibility* visibility)
{
    s_rayVisibility = visibility;
    for (const auto& [key, program] : s_shader_cache) {
        if (isRayQueryKey(key)) {
            bindRayVisibilityTo(*program);
        }
    }
}

void KRGeometry::loadWindConfig()
{
    if (s_wind_config_loaded) {
        return;
    }
    s_wind_config_loaded = true;
    if (!s_settings.windBlockPresent) {
        return;
    }
    const KRWindSettings& wind = s_settings.wind;
    s_wind_enabled = wind.enabled;
    s_wind_strength = wind.strength;
    s_wind_speed = wind.speed;
    s_wind_gust_speed_scale = wind.gustSpeedScale;
    s_wind_gust_amp_scale = wind.gustAmpScale;
    s_wind_tremor_scale = wind.tremorScale;
    s_wind_sway_fraction = wind.swayFraction;
    s_wind_min_instances = wind.minInstances;
    const float radians = wind.directionAngle * 3.1415927f / 180.0f;
    s_wind_direction = {std::cos(radians), std::sin(radians)};
}

void KRGeometry::uploadBoneSway(ShaderProgram& program) const
{
    KRRhiShaderProgram& native = *program.program;
    if (!s_bone_sway_tuning.enabled || !boneSway) {
        native.setBool("uBoneSwayOn", false);
        native.setInt("uBoneCount", 0);
        return;
    }
    native.setBool("uBoneSwayOn", !boneSway->empty());
    if (boneSway->empty()) {
        native.setInt("uBoneCount", 0);
        return;
    }
    boneSway->uploadTo(native);
    native.setVec3("uBandAmp", s_bone_sway_tuning.bandAmplitudeDegrees * 0.017453292f);
    native.setVec3("uBandRate", s_bone_sway_tuning.bandRate);
    native.setVec3("uBandLean", s_bone_sway_tuning.bandLean);
}

void KRGeometry::ConfigureShaderUniforms(const glm::vec3& fadeColor, int mapWidth, int mapHeight, float tileLength)
{
    const glm::vec4 colour(std::min(1.0f, fadeColor.r / 255.0f * 1.2f), std::min(1.0f, fadeColor.g / 255.0f * 1.2f),
                           std::min(1.0f, fadeColor.b / 255.0f * 1.2f), 1.0f);
    KRRhiShaderProgram& native = *shader->program;
    KRViewDistanceManager::instance().applyToShader(&native);
    native.setVec4("distanceColor", colour);
    native.setFloat("terrainWidth", static_cast<float>(mapWidth));
    native.setFloat("terrainHeight", static_cast<float>(mapHeight));
    native.setFloat("tileWidth", tileLength);
}

void KRGeometry::writeFurUniforms(ShaderProgram& program) const
{
    KRRhiShaderProgram& native = *program.program;
    const KRFurMaterial* fur = texture->furMaterial.get();
    if (fur == nullptr || !KRTexture::s_hdSurfaceMaterials) {
        native.setFloat("uFurLength", 0.0f);
        native.setFloat("uFurShell", 0.0f);
        return;
    }
    native.setFloat("uFurLength", fur->length);
    native.setFloat("uFurShell", 0.0f);
    native.setVec3("uFurComb", fur->comb);
    native.setFloat("uFurLean", fur->lean);
    native.setFloat("uFurDensity", fur->density);
    native.setFloat("uFurThickness", fur->thickness);
    native.setFloat("uFurLengthJitter", fur->lengthJitter);
    native.setFloat("uFurRootShade", fur->rootShade);
    native.setFloat("uFurSpecular", fur->specular);
    native.setVec2("uFurFadeTiles", {fur->nearTiles, fur->farTiles});
    native.setFloat("uFurMatteLength", fur->matteLength);
    native.setFloat("uFurMatteClump", fur->matteClump);
}

void KRGeometry::bindCompanionMaps(ShaderProgram* program)
{
    if (program == nullptr || !texture) {
        return;
    }
    KRRhiShaderProgram& native = *program->program;
    const KRTexture& base = overrideTexture ? *overrideTexture : *texture;
    const struct {
        KRRhiTexture* map;
        const char* sampler;
        const char* flag;
        int unit;
    } companions[] = {
        {texture->normalMap(), "creatureNormalMap", "hasCreatureNormalMap", KRObjectProgramUnits::creatureNormal},
        {texture->materialMap(), "creatureMaterialMap", "hasCreatureMaterialMap", KRObjectProgramUnits::creatureMaterial},
        {texture->heightMap(), "creatureHeightMap", "hasCreatureHeightMap", KRObjectProgramUnits::creatureHeight},
        {texture->responseMap(), "creatureResponseMap", "hasCreatureResponseMap", KRObjectProgramUnits::creatureResponse}};
    for (const auto& companion : companions) {
        if (companion.map != nullptr) {
            native.setInt(companion.sampler, companion.unit);
            native.bindTexture(companion.sampler, companion.map);
        }
        native.setBool(companion.flag, companion.map != nullptr);
    }
    native.setBool("normalMapIsBC5", texture->normalIsBC5());
    native.setBool("albedoIsBGR", !base.isHDApplied());
    native.setFloat("albedoQuantLevels", base.colourRange());
    const KRTexture::ResponseParams& response = texture->responseParams;
    native.setVec3("uTransmitTint", {response[0], response[1], response[2]});
    native.setFloat("uTransmitGain", response[3]);
    native.setFloat("uSssDistortion", response[4]);
    native.setFloat("uSssPower", response[5]);
    native.setFloat("uRetroGain", response[6]);
    native.setFloat("uRetroSharpness", response[7]);
    native.setFloat("uEmissiveGain", response[8]);
    writeFurUniforms(*program);
}

void KRGeometry::clearShaderCache() { s_shader_cache.clear(); }

void KRGeometry::clearAllCaches()
{
    clearShaderCache();
    clearAnimationCache();
}
