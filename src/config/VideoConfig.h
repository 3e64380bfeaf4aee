// The "video" section: display mode, frame-rate limit, anti-aliasing, graphics preset,
// lighting, shadows, reflections, HDR, post-processing, effect switches and the render back end.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "config/KRGameConfigurationRecords.h"

struct KRGameConfigurationRecords::VideoConfig {
    static constexpr std::array<const char*, 5> kAntiAliasingModes = {"None", "FXAA", "MSAA 2x", "MSAA 4x", "MSAA 8x"};
    static constexpr std::array<const char*, 4> kRenderers = {"opengl", "d3d12", "metal", "d3d11"};
    static constexpr std::array<const char*, 3> kHDROutputModes = {"auto", "on", "off"};
    enum WaterReflectionDetail : std::int32_t { Low = 0, Medium = 1, High = 2 };

    std::string graphicsPreset = "Modern";
    bool hdSurfaceMaterials = false;
    bool fullscreen = true;
    bool borderlessFullscreen = true;
    std::int32_t width = 1024;
    std::int32_t height = 768;
    bool dynamicShadows = true;
    bool terrainSelfShadow = true;
    bool experimentalRayTracedShadows = false;
    bool rayTracedReflections = true;
    bool creatureRagdolls = true;
    bool classicObjectShadows = false;
    bool classicTerrainLighting = false;
    bool classicSun = false;
    float swayShadowCutoff = 0.15f;
    bool vsync = false;
    std::int32_t fpsLimit = 90;             // frames per second, 0 = no limit
    std::string loadingImagePath;           // resolved path of "images"."loading"
    float gamma = 1.2f;
    float blackPoint = 0.088f;
    std::string antiAliasing = "MSAA 4x";   // one of kAntiAliasingModes
    float cloudShadowStrength = 1.0f;
    float cloudRenderScale = 0.5f;
    float terrainRelief = 0.0f;
    bool terrainSeamBorders = false;
    float cloudTemporalBlend = 0.85f;
    float terrainSunSheen = 1.0f;
    float textureBrightness = 1.0f;
    bool volumetricLight = true;            // the seven preset effect switches are never written
    bool depthOfField = true;
    bool creatureTessellation = false;
    bool generatedClouds = true;
    bool puddles = true;
    bool groundTrails = true;
    bool furMotion = true;
    bool motionTrails = true;
    float grassDensity = 0.5f;
    float airCrystals = 1.0f;
    float grassRange = 24.0f;
    float objectBillboardRange = 64.0f;
    bool foliageSpread = true;
    std::int32_t foliageSpreadSeedRadius = 3;
    std::int32_t foliageSpreadMaxPerTile = 3;
    std::int32_t foliageSpreadMeshRange = 0;
    bool textureSmoothing = true;
    bool environmentReflections = true;
    bool waterReflections = true;
    std::int32_t waterReflectionDetail = High;
    bool reflectWorldObjects = true;
    std::int32_t waterReflectionInterval = 1;
    bool hdrEnabled = true;
    float hdrExposure = 1.0f;
    float hdrPaperWhite = 200.0f;
    float hdrPeakBrightness = 1000.0f;
    float hdrShadowDetail = 0.5f;
    std::string hdrOutput = "auto";         // one of kHDROutputModes
    std::string renderer = "metal";         // a back-end name accepted by isValidRenderer
    float bloomIntensity = 0.8f;
    float bloomThreshold = 1.0f;
    bool ssaoEnabled = true;
    float ssaoRadius = 0.5f;
    float ssaoIntensity = 1.0f;
    bool volumetricMist = true;
    std::int32_t volumetricMistSteps = 12;
    bool rainEnabled = true;
    float underwaterVisibility = 0.0f;
    float crunchiness = 0.0f;
    bool crtFilter = false;
    float paniniProjection = 0.0f;
    float paniniSupersample = 2.0f;
    float renderScale = 1.0f;

    // Index into kAntiAliasingModes of an exact name; 0 ("None") for any other text.
    static std::int32_t antiAliasingIndex(const std::string& name);
    // True for "opengl", "metal", "null", "d3d12" and "d3d11" exactly.
    static bool isValidRenderer(const std::string& name);

    bool operator==(const VideoConfig&) const = default;
};
