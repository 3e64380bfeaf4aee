#include "world/KRTerrainFrameUniforms.h"

#include "render/core/KRAirlight.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRLightningLight.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"

namespace {

using U = KRFrameUniform;

constexpr KRFrameUniform terrainList[] = {
    U::MVP, U::Model, U::View, U::Projection, U::Time, U::CameraPos, U::UwClarity, U::ViewDistance,
    U::VisibilityMultiplier, U::HdrEnabled, U::SunStrength, U::AmbientScale, U::TerrainSunSheen, U::DawnFogIntensity,
    U::TimeOfDay, U::SunBlock, U::Lightning, U::DynamicLights, U::LightAmplificationMode, U::EditorMode,
    U::ReflectionClipPlane, U::ReflectionClipFloor};
constexpr KRFrameUniform waterSurfaceList[] = {
    U::MVP, U::Model, U::View, U::Projection, U::Time, U::CameraPos, U::CameraUnderwater, U::ViewDistance,
    U::VisibilityMultiplier, U::SunStrength, U::AmbientScale, U::DawnFogIntensity, U::TimeOfDay, U::SunBlock,
    U::DynamicLights, U::LightAmplificationMode, U::RainIntensity, U::WeatherVeil, U::WeatherVeilTint,
    U::DistanceColor};
constexpr KRFrameUniform waterEdgeList[] = {
    U::MVP, U::Model, U::Time, U::CameraPos, U::TileWidth, U::TerrainWidth, U::TerrainHeight, U::ViewDistance,
    U::VisibilityMultiplier, U::DawnFogIntensity, U::TimeOfDay, U::SunBlock, U::DistanceColor};
constexpr KRFrameUniform oceanList[] = {
    U::MVP, U::Model, U::CameraPos, U::CameraUnderwater, U::Time, U::TileWidth, U::ViewDistance, U::OceanExtent,
    U::VisibilityMultiplier, U::DawnFogIntensity, U::TimeOfDay, U::SunBlock, U::LightAmplificationMode,
    U::RainIntensity, U::DistanceColor};
constexpr KRFrameUniform oceanFloorList[] = {
    U::MVP, U::Model, U::CameraPos, U::Time, U::TileWidth, U::ViewDistance, U::VisibilityMultiplier,
    U::DawnFogIntensity, U::TimeOfDay, U::SunStrength, U::AmbientScale, U::UwClarity, U::SunBlock,
    U::LightAmplificationMode, U::RainIntensity, U::DistanceColor};
constexpr KRFrameUniform waterEditorList[] = {
    U::MVP, U::Model, U::TerrainWidth, U::TerrainHeight, U::CameraPos, U::ViewDistance, U::Time};
constexpr KRFrameUniform objectLightingList[] = {
    U::VisibilityMultiplier, U::HdrEnabled, U::CloudShadowStrength, U::SunStrength, U::SunDayStrength, U::AmbientScale,
    U::DawnFogIntensity, U::TimeOfDay, U::SunBlock, U::DynamicLights, U::LightAmplificationMode, U::DistanceColor,
    U::ViewDistance, U::CameraPos, U::UwClarity, U::LightPosition, U::ReflectionClipPlane, U::ReflectionClipFloor,
    U::TerrainWidth, U::TerrainHeight, U::TileWidth};
constexpr KRFrameUniform objectViewList[] = {U::ProjectionView, U::View, U::Projection, U::Time};
constexpr KRFrameUniform objectWeatherList[] = {U::RainIntensity, U::WeatherVeil, U::WeatherVeilTint};
constexpr KRFrameUniform objectPlaceList[] = {U::CameraPos, U::UwClarity, U::ReflectionClipPlane,
                                              U::ReflectionClipFloor, U::TerrainWidth, U::TerrainHeight};
constexpr KRFrameUniform shadowedObjectLightingList[] = {
    U::VisibilityMultiplier, U::HdrEnabled, U::SunStrength, U::SunDayStrength, U::AmbientScale, U::DawnFogIntensity,
    U::TimeOfDay, U::SunBlock, U::DynamicLights, U::DistanceColor, U::ViewDistance};
constexpr KRFrameUniform billboardLightingList[] = {U::CameraPos, U::VisibilityMultiplier, U::DawnFogIntensity,
                                                    U::TimeOfDay, U::SunBlock, U::DistanceColor, U::ViewDistance};
constexpr KRFrameUniform mapExtentList[] = {U::TerrainWidth, U::TerrainHeight, U::TileWidth};

void sendSunBlock(KRRhiShaderProgram& program)
{
    program.setFloat("todPosition", KRTimeOfDayBlend::g_position);
    program.setBool("todContinuous", KRTimeOfDayBlend::g_continuous);
    program.setVec3("sunWorldDir", KRAirlight::g_sunWorldDir);
    program.setVec3("sunColor", KRAirlight::g_sunColor);
    program.setBool("airlightEnabled", true);
}

void sendLightning(KRRhiShaderProgram& program)
{
    program.setFloat("lightningFlash", KRLightningLight::g_intensity);
    program.setVec3("lightningDir", KRLightningLight::g_worldDir);
    program.setVec3("lightningColor", KRLightningLight::g_color);
    program.setFloat("lightningReveal", 0.0f);
}

void sendDynamicLights(KRRhiShaderProgram& program)
{
    program.setInt("lightGridOn", 0);
    KRDynamicLights::writeSelection(program);
}

} // namespace

std::span<const KRFrameUniform> KRTerrainFrameUniforms::terrain() { return terrainList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::waterSurface() { return waterSurfaceList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::waterEdge() { return waterEdgeList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::ocean() { return oceanList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::oceanFloor() { return oceanFloorList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::waterEditor() { return waterEditorList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::objectLighting() { return objectLightingList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::objectView() { return objectViewList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::objectWeather() { return objectWeatherList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::objectPlace() { return objectPlaceList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::shadowedObjectLighting() { return shadowedObjectLightingList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::billboardLighting() { return billboardLightingList; }
std::span<const KRFrameUniform> KRTerrainFrameUniforms::mapExtent() { return mapExtentList; }

void KRTerrainFrameUniforms::send(KRRhiShaderProgram& program, std::span<const KRFrameUniform> list,
                                  const KRTerrainFrameValues& values)
{
    for (const KRFrameUniform uniform : list) {
        sendOne(program, uniform, values);
    }
}

void KRTerrainFrameUniforms::sendOne(KRRhiShaderProgram& program, KRFrameUniform uniform, const KRTerrainFrameValues& v)
{
    const KRViewDistanceManager& viewDistance = KRViewDistanceManager::instance();
    switch (uniform) {
    case U::MVP: program.setMat4("MVP", v.mvp); break;
    case U::Model: program.setMat4("model", v.model); break;
    case U::View: program.setMat4("view", v.view); break;
    case U::Projection: program.setMat4("projection", v.projection); break;
    case U::Time: program.setFloat("time", v.time); break;
    case U::CameraPos: program.setVec3("cameraPos", v.cameraPos); break;
    case U::CameraUnderwater: program.setInt("cameraUnderwater", v.cameraUnderwater ? 1 : 0); break;
    case U::UwClarity: program.setFloat("uwClarity", v.uwClarity); break;
    case U::ViewDistance: viewDistance.applyToShader(&program); break;
    case U::OceanExtent: program.setFloat("oceanExtent", 1.05f * viewDistance.shaderViewDistance()); break;
    case U::VisibilityMultiplier: program.setFloat("visibilityMultiplier", v.visibilityMultiplier); break;
    case U::HdrEnabled: program.setBool("hdrEnabled", v.hdrEnabled); break;
    case U::SunStrength: program.setFloat("sunStrength", v.sunStrength); break;
    case U::AmbientScale: program.setFloat("ambientScale", v.ambientScale); break;
    case U::TerrainSunSheen: program.setFloat("terrainSunSheen", v.terrainSunSheen); break;
    case U::DawnFogIntensity: program.setFloat("dawnFogIntensity", v.dawnFogIntensity); break;
    case U::TimeOfDay: program.setInt("timeOfDay", v.timeOfDay); break;
    case U::SunBlock: sendSunBlock(program); break;
    case U::Lightning: sendLightning(program); break;
    case U::DynamicLights: sendDynamicLights(program); break;
    case U::LightAmplificationMode: program.setInt("lightAmplificationMode", v.lightAmplificationMode); break;
    case U::EditorMode: program.setBool("editorMode", v.editorMode); break;
    case U::ReflectionClipPlane: program.setVec4("reflectionClipPlane", v.reflectionClipPlane); break;
    case U::ReflectionClipFloor: program.setVec4("reflectionClipFloor", v.reflectionClipFloor); break;
    case U::RainIntensity: program.setFloat("rainIntensity", v.rainIntensity); break;
    case U::WeatherVeil: program.setFloat("weatherVeil", v.weatherVeil); break;
    case U::WeatherVeilTint: program.setVec3("weatherVeilTint", v.weatherVeilTint); break;
    case U::DistanceColor: program.setVec4("distanceColor", v.distanceColor); break;
    case U::TileWidth: program.setFloat("tileWidth", v.tileWidth); break;
    case U::TerrainWidth: program.setFloat("terrainWidth", v.terrainWidth); break;
    case U::TerrainHeight: program.setFloat("terrainHeight", v.terrainHeight); break;
    case U::CloudShadowStrength: program.setFloat("cloudShadowStrength", v.cloudShadowStrength); break;
    case U::SunDayStrength: program.setFloat("sunDayStrength", v.sunDayStrength); break;
    case U::LightPosition: program.setVec3("lightPosition", v.lightPosition); break;
    case U::ProjectionView: program.setMat4("projection_view", v.projectionView); break;
    }
}
