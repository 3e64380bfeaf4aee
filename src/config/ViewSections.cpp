// The readers of the "camera", "sun" and "ui" sections (their writers are with the document).
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

using nlohmann::json;

namespace {

// Three elements of an array of at least three as numbers; shorter arrays and other types keep.
void readTriple(const KRConfigSection& s, const char* key, glm::vec3& out)
{
    const json* value = s.get(key);
    if (!value || !value->is_array() || value->size() < 3) return;
    for (int i = 0; i < 3; ++i)
        out[i] = KRConfigSection::toFloat(KRConfigSection::numberOf((*value)[i], s.pathOf(key) + "[" + std::to_string(i) + "]"));
}

} // namespace

void KRGameConfiguration::parseCameraConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "camera", "camera");
    if (!section) return;
    const KRConfigSection& s = *section;
    const float fov = s.value("fov", 80.0f);
    camera.fov = krClamp(fov, kMinFov, kMaxFov);
    if (camera.fov != fov)
        std::cout << "[Config] camera.fov " << fov << " is held to " << kMinFov << ".." << kMaxFov << std::endl;
    const float nearPlane = s.value("nearPlane", 0.5f);
    camera.nearPlane = nearPlane > 0.5f ? 0.5f : nearPlane;
    if (nearPlane > 0.5f) std::cout << "[Config] camera.nearPlane " << nearPlane << " is capped at " << 0.5 << std::endl;
    s.read("viewDistance", camera.viewDistance);
    std::string aspect;
    if (s.readIfString("aspectRatio", aspect))
        camera.aspectRatio = aspect == "Wide" ? CameraConfig::Wide : aspect == "Ultrawide" ? CameraConfig::Ultrawide
                                                                                            : CameraConfig::Standard;
}

void KRGameConfiguration::parseSunConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "sun", "sun");
    if (!section) return;
    const KRConfigSection& s = *section;
    readTriple(s, "color", sun.color);
    readTriple(s, "direction", sun.direction);
    sun.intensity = s.value("intensity", 1.0f);
    for (auto [key, field] : {std::pair{"dayStrength", &sun.dayStrength}, std::pair{"nightStrength", &sun.nightStrength},
                              std::pair{"duskStrength", &sun.duskStrength},
                              std::pair{"nightAmbientScale", &sun.nightAmbientScale},
                              std::pair{"creatureNightAmbientScale", &sun.creatureNightAmbientScale},
                              std::pair{"dayAmbientScale", &sun.dayAmbientScale},
                              std::pair{"duskAmbientScale", &sun.duskAmbientScale},
                              std::pair{"ambientScale", &sun.ambientScale}})
        s.read(key, *field, 0.0f, 2.0f);
    sun.glareIntensity = s.value("glareIntensity", 1.0f);
    sun.glareSize = s.value("glareSize", 1.0f);
    sun.dayLengthMinutes = s.value("dayLengthMinutes", 0.0f);
    sun.glareEnabled = s.value("glareEnabled", true);
    sun.discEnabled = s.value("discEnabled", true);
    s.read("discSize", sun.discSize, 0.5f, 20.0f);
    s.read("discGlare", sun.discGlare, 0.0f, 3.0f);
}

void KRGameConfiguration::parseUIConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "ui", "ui");
    std::string windIndicator = "game/models/WIND.CAR";
    if (section) section->readIfString("windIndicator", windIndicator);
    ui.windIndicator = windIndicator.empty() ? std::string() : constructPath(windIndicator);
    if (!section) return;
    const KRConfigSection& s = *section;
    std::string compass;
    if (s.readIfString("compass", compass)) ui.compass = constructPath(compass);
    for (auto [key, field] : {std::pair{"showSenseAvatars", &ui.showSenseAvatars}, std::pair{"wakeUp", &ui.wakeUp},
                              std::pair{"highlightMortalZones", &ui.highlightMortalZones},
                              std::pair{"radarMapPreview", &ui.radarMapPreview},
                              std::pair{"tranqMinimalBlood", &ui.tranqMinimalBlood},
                              std::pair{"fallDamage", &ui.fallDamage},
                              std::pair{"showControlHints", &ui.showControlHints}})
        s.readIfBool(key, *field);
    bool tracker = false;
    if (s.readIfBool("damageTracker", tracker)) ui.damageTracker = tracker;
    std::string units;
    if (s.readIfString("units", units)) ui.metricUnits = units == "metric";
}
