// The "video" section: its reader with the graphics presets, its writer, and the pinning of the
// Low preset for the low-end renderer.
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

using nlohmann::json;

namespace {

bool isNamedPreset(const std::string& name)
{
    return name == "Low" || name == "Classic" || name == "Modern";
}

const char* waterReflectionDetailName(std::int32_t detail)
{
    return detail == 0 ? "low" : detail == 1 ? "medium" : "high";
}

bool isHdrOutputMode(const std::string& name)
{
    for (const char* mode : KRGameConfiguration::VideoConfig::kHDROutputModes)
        if (name == mode) return true;
    return false;
}

void readWaterReflectionDetail(const KRConfigSection& s, std::int32_t& detail)
{
    std::string text;
    if (s.readIfString("waterReflectionDetail", text)) {
        if (text == "low") detail = 0;
        else if (text == "medium") detail = 1;
        else if (text == "high") detail = 2;
        return;
    }
    bool highRes = false;
    if (s.readIfBool("highResWaterReflections", highRes)) detail = highRes ? 2 : 1;
}

} // namespace

std::int32_t KRGameConfigurationRecords::VideoConfig::antiAliasingIndex(const std::string& name)
{
    for (std::size_t i = 0; i < kAntiAliasingModes.size(); ++i)
        if (name == kAntiAliasingModes[i]) return static_cast<std::int32_t>(i);
    return 0;
}

bool KRGameConfigurationRecords::VideoConfig::isValidRenderer(const std::string& name)
{
    return name == "opengl" || name == "metal" || name == "null" || name == "d3d12" || name == "d3d11";
}

void KRGameConfiguration::applyPresetEffects(const std::string& preset)
{
    if (!isNamedPreset(preset)) return;
    const bool on = preset != "Low";
    for (bool* effect : {&video.volumetricLight, &video.depthOfField, &video.generatedClouds, &video.puddles,
                         &video.groundTrails, &video.furMotion, &video.motionTrails})
        *effect = on;
}

void KRGameConfiguration::applyGraphicsPreset(const std::string& preset)
{
    applyPresetEffects(preset);
    if (!isNamedPreset(preset)) return;
    const bool low = preset == "Low";
    const bool classic = preset == "Classic";
    const bool modern = preset == "Modern";
    VideoConfig& v = video;
    v.graphicsPreset = preset;
    v.antiAliasing = modern ? "MSAA 4x" : "None";
    v.cloudShadowStrength = classic ? 0.4f : 1.0f;
    v.gamma = classic ? 1.0f : 1.2f;
    v.blackPoint = modern ? 0.088f : 0.0f;
    v.terrainSunSheen = modern ? 1.0f : 0.0f;
    v.textureBrightness = low ? 1.3f : 1.0f;
    v.hdSurfaceMaterials = modern;
    v.hdrEnabled = modern;
    v.waterReflections = modern;
    if (low) v.waterReflectionDetail = VideoConfig::Low;
    v.textureSmoothing = !classic;
    v.environmentReflections = modern;
    v.creatureTessellation = false;
    v.ssaoEnabled = modern;
    v.volumetricMist = modern;
    v.bloomIntensity = modern ? 0.8f : 0.0f;
    v.dynamicShadows = !low;
    v.terrainSelfShadow = modern;
    if (low) {
        v.experimentalRayTracedShadows = false;
        v.rayTracedReflections = false;
    }
    v.classicObjectShadows = classic;
    v.classicTerrainLighting = classic;
    v.classicSun = classic;
    v.rainEnabled = !classic;
    v.underwaterVisibility = classic ? 0.85f : 0.0f;
    v.crunchiness = classic ? 0.1f : 0.0f;
    v.grassDensity = modern ? 0.5f : 0.0f;
    v.airCrystals = modern ? 1.0f : 0.0f;
    v.grassRange = modern ? 24.0f : 0.0f;
    v.objectBillboardRange = low ? 32.0f : 64.0f;
    if (low) camera.viewDistance = 2900.0f;
}

void KRGameConfiguration::pinToLowEndRenderer()
{
    const VideoConfig before = video;
    const bool wasLow = before.graphicsPreset == "Low";
    const float viewDistance = camera.viewDistance;
    applyGraphicsPreset("Low");
    video.textureSmoothing = before.textureSmoothing;
    if (wasLow) {
        video.gamma = before.gamma;
        video.blackPoint = before.blackPoint;
        video.textureBrightness = before.textureBrightness;
        video.rainEnabled = before.rainEnabled;
    }
    camera.viewDistance = viewDistance > 2900.0f ? 2900.0f : viewDistance;
    video.crtFilter = false;
    video.paniniProjection = 0.0f;
    std::cout << "[Video] low-end renderer: the Low preset is pinned, view range " << camera.viewDistance << "\n";
}

void KRGameConfiguration::parseVideoConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "video", "video");
    if (!section) return;
    const KRConfigSection& s = *section;
    VideoConfig& v = video;
    std::string preset = s.value("graphicsPreset", std::string("Modern"));
    if (preset == "Modern-Low") preset = "Modern";
    if (isNamedPreset(preset)) applyGraphicsPreset(preset);
    v.graphicsPreset = preset;

    s.read("hdSurfaceMaterials", v.hdSurfaceMaterials);
    s.read("fullscreen", v.fullscreen);
    s.read("borderlessFullscreen", v.borderlessFullscreen);
    s.read("width", v.width);
    s.read("height", v.height);
    s.read("dynamicShadows", v.dynamicShadows);
    s.read("terrainSelfShadow", v.terrainSelfShadow);
    s.read("experimentalRayTracedShadows", v.experimentalRayTracedShadows);
    s.read("rayTracedReflections", v.rayTracedReflections);
    s.read("creatureRagdolls", v.creatureRagdolls);
    s.read("classicObjectShadows", v.classicObjectShadows);
    s.read("classicTerrainLighting", v.classicTerrainLighting);
    s.read("classicSun", v.classicSun);
    s.read("swayShadowCutoff", v.swayShadowCutoff);
    s.read("vsync", v.vsync);
    s.read("fpsLimit", v.fpsLimit, 0, INT32_MAX);
    s.read("gamma", v.gamma);
    s.read("blackPoint", v.blackPoint);
    s.read("antiAliasing", v.antiAliasing);
    v.antiAliasing = VideoConfig::kAntiAliasingModes[VideoConfig::antiAliasingIndex(v.antiAliasing)];
    s.read("cloudShadowStrength", v.cloudShadowStrength, 0.0f, 1.0f);
    s.read("cloudRenderScale", v.cloudRenderScale, 0.25f, 1.0f);
    s.read("cloudTemporalBlend", v.cloudTemporalBlend, 0.0f, 0.95f);
    s.read("terrainRelief", v.terrainRelief, 0.0f, 3.0f);
    s.read("terrainSeamBorders", v.terrainSeamBorders);
    s.read("terrainSunSheen", v.terrainSunSheen, 0.0f, 2.0f);
    s.read("grassDensity", v.grassDensity);
    s.read("airCrystals", v.airCrystals, 0.0f, 2.0f);
    s.read("grassRange", v.grassRange);
    s.read("objectBillboardRange", v.objectBillboardRange, 0.0f, 128.0f);
    s.read("foliageSpread", v.foliageSpread);
    s.read("foliageSpreadSeedRadius", v.foliageSpreadSeedRadius, 1, 8);
    s.read("foliageSpreadMaxPerTile", v.foliageSpreadMaxPerTile, 1, 8);
    s.read("foliageSpreadMeshRange", v.foliageSpreadMeshRange, 0, 64);
    s.read("textureSmoothing", v.textureSmoothing);
    s.read("environmentReflections", v.environmentReflections);
    s.read("waterReflections", v.waterReflections);
    readWaterReflectionDetail(s, v.waterReflectionDetail);
    s.read("reflectWorldObjects", v.reflectWorldObjects);
    s.read("waterReflectionInterval", v.waterReflectionInterval, 1, 4);
    s.read("textureBrightness", v.textureBrightness, 0.5f, 2.0f);
    for (auto [key, field] : {std::pair{"volumetricLight", &v.volumetricLight}, std::pair{"depthOfField", &v.depthOfField},
                              std::pair{"creatureTessellation", &v.creatureTessellation},
                              std::pair{"generatedClouds", &v.generatedClouds}, std::pair{"puddles", &v.puddles},
                              std::pair{"groundTrails", &v.groundTrails}, std::pair{"furMotion", &v.furMotion},
                              std::pair{"motionTrails", &v.motionTrails}, std::pair{"hdrEnabled", &v.hdrEnabled}})
        s.read(key, *field);
    s.read("hdrExposure", v.hdrExposure);
    s.read("hdrPaperWhite", v.hdrPaperWhite);
    s.read("hdrPeakBrightness", v.hdrPeakBrightness);
    s.read("hdrShadowDetail", v.hdrShadowDetail);
    s.read("hdrOutput", v.hdrOutput);
    if (!isHdrOutputMode(v.hdrOutput)) {
        std::cout << "[Config] Unknown video.hdrOutput \"" << v.hdrOutput << "\"; using \"auto\"." << std::endl;
        v.hdrOutput = "auto";
    }
    s.read("renderer", v.renderer);
    if (!VideoConfig::isValidRenderer(v.renderer)) {
        std::cout << "[Config] Unknown video.renderer \"" << v.renderer << "\"; using \"opengl\"." << std::endl;
        v.renderer = "opengl";
    }
    s.read("bloomIntensity", v.bloomIntensity);
    s.read("bloomThreshold", v.bloomThreshold);
    s.read("ssaoEnabled", v.ssaoEnabled);
    s.read("ssaoRadius", v.ssaoRadius);
    s.read("ssaoIntensity", v.ssaoIntensity);
    s.read("volumetricMist", v.volumetricMist);
    s.read("volumetricMistSteps", v.volumetricMistSteps, 4, 32);
    s.read("rainEnabled", v.rainEnabled);
    s.read("underwaterVisibility", v.underwaterVisibility);
    s.read("crunchiness", v.crunchiness, 0.0f, 1.0f);
    s.read("crtFilter", v.crtFilter);
    s.read("paniniProjection", v.paniniProjection, 0.0f, 1.0f);
    s.read("paniniSupersample", v.paniniSupersample, 1.0f, 2.0f);
    s.read("renderScale", v.renderScale, 0.5f, 1.0f);
    if (const std::optional<KRConfigSection> images = s.child("images")) {
        std::string loading;
        if (images->readIfString("loading", loading)) v.loadingImagePath = constructPath(loading);
    }
}

void KRGameConfiguration::writeVideo(json& document) const
{
    const VideoConfig& v = video;
    document["video"] = {
        {"graphicsPreset", v.graphicsPreset},
        {"hdSurfaceMaterials", v.hdSurfaceMaterials},
        {"fullscreen", v.fullscreen},
        {"borderlessFullscreen", v.borderlessFullscreen},
        {"width", v.width},
        {"height", v.height},
        {"dynamicShadows", v.dynamicShadows},
        {"terrainSelfShadow", v.terrainSelfShadow},
        {"experimentalRayTracedShadows", v.experimentalRayTracedShadows},
        {"rayTracedReflections", v.rayTracedReflections},
        {"creatureRagdolls", v.creatureRagdolls},
        {"classicObjectShadows", v.classicObjectShadows},
        {"classicTerrainLighting", v.classicTerrainLighting},
        {"classicSun", v.classicSun},
        {"swayShadowCutoff", v.swayShadowCutoff},
        {"vsync", v.vsync},
        {"fpsLimit", v.fpsLimit},
        {"gamma", v.gamma},
        {"blackPoint", v.blackPoint},
        {"antiAliasing", v.antiAliasing},
        {"cloudShadowStrength", v.cloudShadowStrength},
        {"cloudRenderScale", v.cloudRenderScale},
        {"terrainRelief", v.terrainRelief},
        {"terrainSeamBorders", v.terrainSeamBorders},
        {"cloudTemporalBlend", v.cloudTemporalBlend},
        {"terrainSunSheen", v.terrainSunSheen},
        {"textureBrightness", v.textureBrightness},
        {"creatureTessellation", v.creatureTessellation},
        {"grassDensity", v.grassDensity},
        {"airCrystals", v.airCrystals},
        {"grassRange", v.grassRange},
        {"objectBillboardRange", v.objectBillboardRange},
        {"foliageSpread", v.foliageSpread},
        {"foliageSpreadSeedRadius", v.foliageSpreadSeedRadius},
        {"foliageSpreadMaxPerTile", v.foliageSpreadMaxPerTile},
        {"foliageSpreadMeshRange", v.foliageSpreadMeshRange},
        {"textureSmoothing", v.textureSmoothing},
        {"environmentReflections", v.environmentReflections},
        {"waterReflections", v.waterReflections},
        {"waterReflectionDetail", waterReflectionDetailName(v.waterReflectionDetail)},
        {"reflectWorldObjects", v.reflectWorldObjects},
        {"waterReflectionInterval", v.waterReflectionInterval},
        {"hdrEnabled", v.hdrEnabled},
        {"hdrExposure", v.hdrExposure},
        {"hdrPaperWhite", v.hdrPaperWhite},
        {"hdrPeakBrightness", v.hdrPeakBrightness},
        {"hdrShadowDetail", v.hdrShadowDetail},
        {"hdrOutput", v.hdrOutput},
        {"renderer", v.renderer},
        {"bloomIntensity", v.bloomIntensity},
        {"bloomThreshold", v.bloomThreshold},
        {"ssaoEnabled", v.ssaoEnabled},
        {"ssaoRadius", v.ssaoRadius},
        {"ssaoIntensity", v.ssaoIntensity},
        {"volumetricMist", v.volumetricMist},
        {"volumetricMistSteps", v.volumetricMistSteps},
        {"rainEnabled", v.rainEnabled},
        {"underwaterVisibility", v.underwaterVisibility},
        {"crunchiness", v.crunchiness},
        {"crtFilter", v.crtFilter},
        {"paniniProjection", v.paniniProjection},
        {"paniniSupersample", v.paniniSupersample},
        {"renderScale", v.renderScale},
    };
    if (!v.loadingImagePath.empty())
        document["video"]["images"] = {{"loading", relativeToBase(v.loadingImagePath)}};
}
