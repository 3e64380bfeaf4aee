// The reader of a mod's "weapons" object: whole weapons and patches of existing ones.
#include "mods/KRModLoader.h"

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using WeaponConfig = KRModLoader::WeaponConfig;
using PathFunction = KRModLoader::PathFunction;

void readFloats(const KRConfigSection& s, const char* key, float* out, std::size_t count) {
    const json* value = s.get(key);
    if (!value || !value->is_array() || value->size() < count)
        return;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = KRConfigSection::toFloat(KRConfigSection::numberOf((*value)[i], s.pathOf(key)));
}

void readVec3(const KRConfigSection& s, const char* key, glm::vec3& out) {
    float v[3] = {out.x, out.y, out.z};
    readFloats(s, key, v, 3);
    out = {v[0], v[1], v[2]};
}

// A string member resolved in the mod folder; other types are skipped.
void readPath(const KRConfigSection& s, const char* key, std::string& field, const PathFunction& resolve) {
    std::string text;
    if (s.readIfString(key, text))
        field = resolve(text);
}

void warnWeapon(const std::string& text) {
    std::cout << "[ModLoader] Warning: " << text << '\n';
}

void readProjectiles(const KRConfigSection& p, WeaponConfig& w, const std::string& key, const PathFunction& resolve) {
    w.muzzleVelocity = p.has("muzzleVelocity") ? p.value("muzzleVelocity", 800.0f) : p.value("velocity", 800.0f);
    for (auto [name, field] : {std::pair{"damage", &w.damage}, std::pair{"recoil", &w.recoil}, std::pair{"sway", &w.sway},
                               std::pair{"gunshotRange", &w.gunshotRange}, std::pair{"accuracy", &w.accuracy},
                               std::pair{"movingAccuracyPenalty", &w.movingAccuracyPenalty}})
        p.read(name, *field);
    p.read("sprintSpread", w.sprintSpread, 0.0f, 1.0f);
    p.read("maxRange", w.maxRange);
    p.read("showImpactMarkers", w.showImpactMarkers);
    constexpr float kNoLimit = 3.4e38f;
    for (auto [name, field] : {std::pair{"bulletDropAtMaxRange", &w.bulletDropAtMaxRange},
                               std::pair{"steadyRange", &w.steadyRange}, std::pair{"wildSpread", &w.wildSpread},
                               std::pair{"closeRangeDamageBonus", &w.closeRangeDamageBonus},
                               std::pair{"closeRangeDistance", &w.closeRangeDistance}, std::pair{"penetration", &w.penetration},
                               std::pair{"closeRangePenetrationBonus", &w.closeRangePenetrationBonus},
                               std::pair{"closeRangePenetrationDistance", &w.closeRangePenetrationDistance}})
        p.read(name, *field, 0.0f, kNoLimit);
    w.penetrationSet = p.get("penetration") && p.get("penetration")->is_number();
    p.read("penetrationFalloff", w.penetrationFalloff);
    if (const json* count = p.get("numProjectiles"); count && count->is_number()) {
        const double n = count->get<double>();
        if (n >= 1.0 && n < 33.0)
            w.numProjectiles = KRConfigSection::toInt32(n);
        else
            warnWeapon("numProjectiles for '" + key + "' must be between 1 and 32. Using default.");
    }
    if (const json* spread = p.get("spread"); spread && spread->is_number() && spread->get<double>() >= 0.0)
        w.spread = KRConfigSection::toFloat(spread->get<double>());
    readVec3(p, "muzzleOffset", w.muzzleOffset);
    KRImpactSparkConfig::parse(p.object(), w.sparks);
    KRProjectileAudioConfig::parse(p.object(), w.audio);
    KRProjectileAudioConfig::resolvePaths(w.audio, resolve);
    KRPelletCloudConfig::parse(p.object(), w.cloud);
    if (w.cloud.pellets >= 1 && w.numProjectiles >= 2)
        warnWeapon("'" + key + "' fires a pellet cloud; numProjectiles is ignored.");
}

void readMenu(const KRConfigSection& s, WeaponConfig& w, const PathFunction& resolve) {
    s.read("menuPrice", w.menuPrice);
    s.read("menu", w.menu);
    readPath(s, "menuImage", w.menuImage, resolve);
    readPath(s, "menuText", w.menuText, resolve);
    s.read("unlockRank", w.unlockRank);
    s.read("menuOrder", w.menuOrder);
    if (const json* stats = s.get("menuStats"))
        w.menuStats = ConfigMenuStat::listFromJson(*stats);
    readPath(s, "menuImageLocked", w.menuImageLocked, resolve);
    if (const json* modes = s.get("fireModes"); modes && modes->is_array()) {
        w.fireModes.clear();
        for (const json& mode : *modes) {
            if (mode.is_number_integer() && (mode.get<std::int64_t>() == -1 || mode.get<std::int64_t>() >= 1))
                w.fireModes.push_back(std::int32_t(std::min<std::int64_t>(mode.get<std::int64_t>(), INT32_MAX)));
        }
        if (w.fireModes.empty())
            w.fireModes = {1};
    }
    s.read("fireRate", w.fireRate);
    s.read("fireClipFitsRate", w.fireClipFitsRate);
    s.read("pickupOnly", w.pickupOnly);
    if (const json* crosshair = s.get("crosshair")) {
        if (crosshair->is_boolean()) {
            w.crosshair = crosshair->get<bool>();
        } else if (crosshair->is_string()) {
            w.crosshair = true;
            w.crosshairStyle = crosshair->get<std::string>();
        }
    }
    s.readIfString("crosshairStyle", w.crosshairStyle);
    s.read("weaponScale", w.weaponScale);
    s.read("handlingWeight", w.handlingWeight);
}

void readZoom(const KRConfigSection& z, WeaponConfig::ZoomConfig& zoom, const PathFunction& resolve) {
    z.read("enabled", zoom.enabled);
    z.read("fovMultiplier", zoom.fovMultiplier);
    z.read("scopedFovMultiplier", zoom.scopedFovMultiplier);
    for (auto [name, field] : {std::pair{"hasScope", &zoom.hasScope}, std::pair{"overlayModel", &zoom.overlayModel},
                               std::pair{"magnifyModel", &zoom.magnifyModel}, std::pair{"alwaysScoped", &zoom.alwaysScoped}})
        z.read(name, *field);
    if (const json* levels = z.get("scopeZoomLevels"); levels && levels->is_array()) {
        for (const json& level : *levels) {
            if (level.is_number())
                zoom.scopeZoomLevels.push_back(KRConfigSection::toFloat(level.get<double>()));
        }
        zoom.hasScope = zoom.hasScope || !zoom.scopeZoomLevels.empty();
    }
    for (auto [name, field] : {std::pair{"scopeOverlay", &zoom.scopeOverlay}, std::pair{"scopeReticle", &zoom.scopeReticle},
                               std::pair{"scopeShadow", &zoom.scopeShadow}, std::pair{"scopeWarp", &zoom.scopeWarp}})
        readPath(z, name, *field, resolve);
    z.read("scopeEdgeStretch", zoom.scopeEdgeStretch, 0.0f, 0.3f);
    z.read("scopeMask", zoom.scopeMask, 0.0f, 1.0f);
    float offset[2] = {zoom.scopeMaskOffset.x, zoom.scopeMaskOffset.y};
    readFloats(z, "scopeMaskOffset", offset, 2);
    zoom.scopeMaskOffset = {offset[0], offset[1]};
    readVec3(z, "reticleColor", zoom.reticleColor);
}

void readTracer(const KRConfigSection& t, WeaponConfig::TracerConfig& tracer) {
    t.read("enabled", tracer.enabled);
    for (auto [name, field] : {std::pair{"glow", &tracer.glow}, std::pair{"decayRate", &tracer.decayRate},
                               std::pair{"thickness", &tracer.thickness}, std::pair{"length", &tracer.length},
                               std::pair{"particleRate", &tracer.particleRate}, std::pair{"startOffset", &tracer.startOffset}})
        t.read(name, *field);
    t.read("particles", tracer.particles);
    t.read("frequency", tracer.frequency);
    tracer.frequency = std::max(tracer.frequency, 1);
    readVec3(t, "color", tracer.color);
}

void readBlocks(const KRConfigSection& s, WeaponConfig& w, const std::string& modFolder, const PathFunction& resolve) {
    KRHoldBreathConfig::parse(s.object(), w.holdBreath);
    for (std::string* sound : {&w.holdBreath.inhaleSound, &w.holdBreath.exhaleSound}) {
        if (!sound->empty())
            *sound = resolve(*sound);
    }
    if (w.holdBreath.enabled)
        w.holdBreath.defaultToModFolder(modFolder);
    if (auto sounds = s.child("sounds")) {
        for (auto [name, field] : {std::pair{"draw", &w.sounds.draw}, std::pair{"holster", &w.sounds.holster},
                                   std::pair{"fire", &w.sounds.fire}, std::pair{"reload", &w.sounds.reload},
                                   std::pair{"reloadPartial", &w.sounds.reloadPartial}})
            readPath(*sounds, name, *field, resolve);
    }
    if (auto dof = s.child("depthOfField")) {
        dof->read("enabled", w.depthOfField.enabled);
        dof->read("focalDistance", w.depthOfField.focalDistance);
        dof->read("focalRange", w.depthOfField.focalRange);
        dof->read("maxBlur", w.depthOfField.maxBlur);
    }
    if (auto zoom = s.child("zoom"))
        readZoom(*zoom, w.zoom, resolve);
    if (auto tracer = s.child("tracer"))
        readTracer(*tracer, w.tracer);
    if (s.child("projectileModel"))
        KRGameConfiguration::parseProjectileModelConfig(s.object(), w.projectileModel, resolve);
    if (const json* grip = s.get("avatarGrip"); grip && grip->is_object())
        w.avatarGrip = *grip;
    if (s.child("worldModel"))
        KRGameConfiguration::parseWorldModelConfig(s.object(), w.worldModel, resolve);
    KRMuzzleFlashConfig::parse(s.object(), w.muzzleFlash);
    KRSprayConfig::parse(s.object(), w.spray);
    KRSprayConfig::resolvePaths(w.spray, resolve);
    if (const json* tip = s.get("muzzleTip"); tip && tip->is_array() && tip->size() >= 3) {
        glm::vec3 point;
        for (int i = 0; i < 3; ++i)
            point[i] = std::clamp(KRConfigSection::toFloat(KRConfigSection::numberOf((*tip)[i], s.pathOf("muzzleTip"))), 0.0f, 1.0f);
        w.muzzleTip = point;
    }
    s.read("usableUnderwater", w.usableUnderwater);
    if (auto transform = s.child("transform")) {
        readVec3(*transform, "position", w.transform.position);
        readVec3(*transform, "rotation", w.transform.rotation);
    }
    w.applyMeleeBlock(s.object(), "[ModLoader]");
    if (auto effects = s.child("effects"))
        effects->readIfString("script", w.effectScript);
}

} // namespace

KRModLoader::WeaponConfig KRModLoader::parseModWeapon(const json& entry, const std::string& key, const fs::path& modPath) const {
    const PathFunction resolve = modAssetResolver(modPath);
    const KRConfigSection s(entry, "weapons." + key);
    WeaponConfig w;
    w.sourceJson = entry;
    w.weaponName = key;
    w.weaponId = (isCanonicalProvider(modPath) ? std::string("CANONICAL") : modPath.filename().string()) + "." + key;
    w.sourceName = modPath.filename().string();
    readPath(s, "file", w.file, resolve);
    if (const json* groups = s.get("groups"); groups && groups->is_array()) {
        for (const json& group : *groups) {
            if (group.is_string())
                w.groups.push_back(group.get<std::string>());
        }
    }
    w.readAmmunitionAndSlot(s, key, "[ModLoader]");
    readPath(s, "bulletImage", w.bulletImage, resolve);
    if (auto clips = s.child("animations")) {
        for (auto [name, field] : {std::pair{"draw", &w.draw}, std::pair{"holster", &w.holster}, std::pair{"fire", &w.fire},
                                   std::pair{"reload", &w.reload}, std::pair{"reloadPartial", &w.reloadPartial},
                                   std::pair{"rack", &w.rack}, std::pair{"modeSwitch", &w.modeSwitch}})
            clips->read(name, *field);
    }
    s.read("rackAfterShot", w.rackAfterShot);
    if (auto projectiles = s.child("projectiles"))
        readProjectiles(*projectiles, w, key, resolve);
    readMenu(s, w, resolve);
    readBlocks(s, w, modPath.string(), resolve);
    return w;
}

void KRModLoader::readWeapons(const ModContext& mod, const json& value) {
    if (!value.is_object())
        return;
    for (const auto& [key, entry] : value.items()) {
        if (entry.is_object() && entry.contains("overrides") && entry["overrides"].is_string()) {
            const std::string target = resolveWeaponRef(entry["overrides"].get<std::string>());
            if (target.empty()) {
                std::cout << "[ModLoader] Weapon patch '" << key << "' in " << mod.name << " names no target; skipped\n";
                continue;
            }
            json patch = entry;
            patch.erase("overrides");
            resolveJsonPaths(patch, mod.folder);
            std::cout << "[ModLoader] " << mod.name << " patches weapon " << target << '\n';
            content.weaponPatches.push_back({target, std::move(patch), mod.folder.string()});
            continue;
        }
        try {
            WeaponConfig weapon = parseModWeapon(entry, key, mod.folder);
            content.weapons.insert_or_assign(weapon.weaponId, std::move(weapon));
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: Failed to parse weapon '" << key << "' in " << mod.quotedFolder << ": "
                      << failure.what() << '\n';
        }
    }
}
