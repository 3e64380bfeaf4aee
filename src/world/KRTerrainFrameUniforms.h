// The per-frame uniform lists of the terrain and water programs as tables: each program's list
// names, in order, the values of one view that it takes; one place turns a name into its write.
#pragma once
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRRhiShaderProgram;

// What one view's update hands its programs.
struct KRTerrainFrameValues {
    glm::mat4 mvp{1.0f}, model{1.0f}, view{1.0f}, projection{1.0f};
    float time = 0.0f;
    glm::vec3 cameraPos{0.0f};
    bool cameraUnderwater = false;
    float uwClarity = 0.0f;
    float visibilityMultiplier = 1.0f;
    bool hdrEnabled = false;
    float sunStrength = 1.0f, ambientScale = 1.0f, terrainSunSheen = 1.0f, dawnFogIntensity = 0.0f;
    int timeOfDay = 0, lightAmplificationMode = 0;
    bool editorMode = false;
    glm::vec4 reflectionClipPlane{0.0f}, reflectionClipFloor{0.0f};
    float rainIntensity = 0.0f, weatherVeil = 0.0f;
    glm::vec3 weatherVeilTint{1.0f};
    glm::vec4 distanceColor{1.0f};
    float tileWidth = 16.0f, terrainWidth = 0.0f, terrainHeight = 0.0f;
    float cloudShadowStrength = 0.0f, sunDayStrength = 1.0f;
    glm::vec3 lightPosition{0.0f};
    glm::mat4 projectionView{1.0f};
};

enum class KRFrameUniform {
    MVP, Model, View, Projection, Time, CameraPos, CameraUnderwater, UwClarity, ViewDistance, OceanExtent,
    VisibilityMultiplier, HdrEnabled, SunStrength, AmbientScale, TerrainSunSheen, DawnFogIntensity, TimeOfDay,
    SunBlock,          // todPosition, todContinuous, sunWorldDir, sunColor, airlightEnabled
    Lightning,         // lightningFlash, lightningDir, lightningColor, lightningReveal
    DynamicLights,     // select, lightGridOn, numDynamicLights and the four arrays when there are lights
    LightAmplificationMode, EditorMode, ReflectionClipPlane, ReflectionClipFloor, RainIntensity, WeatherVeil,
    WeatherVeilTint, DistanceColor, TileWidth, TerrainWidth, TerrainHeight, CloudShadowStrength, SunDayStrength,
    LightPosition, ProjectionView,
};

class KRTerrainFrameUniforms {
public:
    static std::span<const KRFrameUniform> terrain();
    static std::span<const KRFrameUniform> waterSurface();
    static std::span<const KRFrameUniform> waterEdge();
    static std::span<const KRFrameUniform> ocean();
    static std::span<const KRFrameUniform> oceanFloor();
    static std::span<const KRFrameUniform> waterEditor();
    // A world-object model's lighting block and its view block, sent for every model drawn.
    static std::span<const KRFrameUniform> objectLighting();
    static std::span<const KRFrameUniform> objectView();
    // The shadowed object pass's per-program blocks: weather, the view's place, the lighting.
    static std::span<const KRFrameUniform> objectWeather();
    static std::span<const KRFrameUniform> objectPlace();
    static std::span<const KRFrameUniform> shadowedObjectLighting();
    // The far sprites of the reflection view: their lighting, then the map's size.
    static std::span<const KRFrameUniform> billboardLighting();
    static std::span<const KRFrameUniform> mapExtent();

    static void send(KRRhiShaderProgram& program, std::span<const KRFrameUniform> list, const KRTerrainFrameValues& values);

private:
    static void sendOne(KRRhiShaderProgram& program, KRFrameUniform uniform, const KRTerrainFrameValues& values);
};
