// The "weapons" section: the slot map and default weapon, and the reader of one weapon entry
// with its nested projectile-model, world-model and melee blocks.
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

using nlohmann::json;

namespace {

using PathFunction = KRGameConfiguration::PathFunction;

// The first n numbers of an array of at least n elements (booleans count as 0 or 1).
bool readNumbers(const KRConfigSection& s, const char* key, float* out, std::size_t n)
{
    const json* value = s.get(key);
    if (!value || !value->is_array() || value->size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = KRConfigSection::toFloat(KRConfigSection::numberOf((*value)[i], s.pathOf(key) + "[" + std::to_string(i) + "]"));
    return true;
}

void readVec3(const KRConfigSection& s, const char* key, glm::vec3& out)
{
    float v[3];
    if (readNumbers(s, key, v, 3)) out = {v[0], v[1], v[2]};
}

// A typed text stored as a path; an empty text is stored as it is.
void readPath(const KRConfigSection& s, const char* key, std::string& field, const PathFunction& path)
{
    std::string text;
    if (s.readIfString(key, text)) field = text.empty() ? text : path(text);
}

void readNameList(const json& value, std::vector<std::string>& list)
{
    list.clear();
    if (value.is_string()) {
        list.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& entry : value)
            if (entry.is_string()) list.push_back(entry.get<std::string>());
    }
}

// Runs a reader of another subsystem that raises the JSON library's type error, naming the block.
template <typename Reader>
void withBlockPath(const std::string& path, Reader&& reader)
{
    try {
        reader();
    } catch (const json::type_error& e) {
        throw KRConfigTypeError(path + ": " + e.what());
    }
}

void warn(const std::string& name, const std::string& before, const std::string& after)
{
    std::cout << "[Weapon] Warning: " << before << name << after << std::endl;
}

} // namespace

void KRGameConfigurationRecords::WeaponConfig::applyMeleeBlock(const json& entry, const std::string& logPrefix)
{
    std::vector<std::string> notes;
    KRMeleeSpec::parse(entry, melee, &notes);
    for (const std::string& note : notes)
        std::cout << logPrefix << " Warning: '" << weaponName << "' " << note << std::endl;
    if (!melee.present) return;
    if (entry.contains("projectiles"))
        std::cout << logPrefix << " Warning: '" << weaponName << "' swings (melee); its projectiles block is ignored." << std::endl;
    if (!entry.contains("rounds")) {
        rounds = -1;
        maxAmmo = -1;
    }
}

void KRGameConfigurationRecords::WeaponConfig::readAmmunitionAndSlot(const KRConfigSection& s, const std::string& name,
                                                                    const std::string& logPrefix)
{
    s.read("rounds", rounds);
    if (rounds < 0) rounds = -1;
    const json* magazines = s.get("maxAmmo");
    if (magazines && magazines->is_number_integer()) {
        const double value = KRConfigSection::numberOf(*magazines, s.pathOf("maxAmmo"));
        maxAmmo = value < 0 ? -1 : KRConfigSection::toInt32(value);
    } else {
        maxAmmo = KRConfigSection::toInt32(2.0 * rounds);
    }
    s.readIfString("ammoName", ammoName);
    const double slot = s.value("weaponSlot", 1.0);
    if (slot < 1.0 || slot >= 10.0) {
        std::cout << logPrefix << " Warning: weaponSlot for '" << name << "' must be 1-9. Using slot 1." << std::endl;
        weaponSlot = 1;
    } else {
        weaponSlot = KRConfigSection::toInt32(slot);
    }
}

void KRGameConfiguration::parseWeaponConfig(const json& document)
{
    if (!document.is_object() || !document.contains("weapons") || !document["weapons"].is_object()) return;
    parseWeaponEntries(document["weapons"], false);
}

void KRGameConfiguration::parseWeaponEntries(const json& weapons, bool skipMistypedEntries)
{
    weaponsJson = weapons;
    WeaponSlots slots;
    for (const auto& [key, entry] : weapons.items()) {
        if (!entry.is_object()) continue;
        WeaponConfig record;
        try {
            record = parseWeaponEntry(entry, key);
        } catch (const KRConfigTypeError& e) {
            if (!skipMistypedEntries) throw;
            std::cout << "[Weapon] Skipping '" << key << "': " << e.what() << std::endl;
            continue;
        }
        fileWeapon(slots, std::move(record), key, entry);
    }
    useWeaponSlots(std::move(slots));
}

void KRGameConfiguration::fileWeapon(WeaponSlots& slots, WeaponConfig record, const std::string& key, const json& entry)
{
    const auto id = entry.find("weaponId");
    record.weaponId = id != entry.end() && id->is_string() ? id->get<std::string>() : "CANONICAL." + key;
    if (const auto name = entry.find("weaponName"); name != entry.end() && name->is_string())
        record.weaponName = name->get<std::string>();
    std::vector<WeaponConfig>& slot = slots[record.weaponSlot];
    slot.push_back(std::move(record));
    std::cout << "[Weapon] Loaded '" << key << "' in slot " << slot.back().weaponSlot << " (weapon " << slot.size()
              << " in slot)" << std::endl;
}

void KRGameConfiguration::useWeaponSlots(WeaponSlots slots)
{
    weaponSlots = std::move(slots);
    if (auto first = weaponSlots.find(1); first != weaponSlots.end() && !first->second.empty()) {
        weapon = first->second.front();
    } else if (!weaponSlots.empty()) {
        weapon = weaponSlots.begin()->second.front();
        std::cout << "[Weapon] No weapon in slot 1, using slot " << weaponSlots.begin()->first << " as default." << std::endl;
    }
    std::size_t total = 0;
    for (const auto& [slot, list] : weaponSlots) total += list.size();
    std::cout << "[Weapon] Total weapons loaded: " << total << " across " << weaponSlots.size() << " slots" << std::endl;
}

KRGameConfiguration::WeaponConfig KRGameConfiguration::parseWeaponEntry(const json& entry, const std::string& name) const
{
    return parseWeaponEntry(entry, name, [this](const std::string& text) { return constructPath(text); });
}

KRGameConfiguration::WeaponConfig KRGameConfiguration::parseWeaponEntry(const json& entry, const std::string& name,
                                                                        const PathFunction& path) const
{
    const KRConfigSection s(entry, "weapons." + name);
    WeaponConfig w;
    w.weaponName = name;
    w.sourceJson = entry;

    // Model and high-detail maps.
    readPath(s, "file", w.file, path);
    if (const std::optional<KRConfigSection> hd = s.child("hdMaterials"); hd && !w.file.empty()) {
        KRPathUtilities::SidecarOverrides wished;
        bool any = false;
        for (auto [key, field] : {std::pair{"hd", &wished.hd}, std::pair{"normal", &wished.normal},
                                  std::pair{"material", &wished.material}, std::pair{"height", &wished.height},
                                  std::pair{"response", &wished.response}, std::pair{"responseConfig", &wished.responseConfig}}) {
            const std::string text = hd->value(key, std::string());
            if (!text.empty()) {
                *field = path(text);
                any = true;
            }
        }
        if (any) w.hdMaterials = KRPathUtilities::resolveSidecarPaths(w.file, wished);
    }

    // Ammunition and slot.
    w.readAmmunitionAndSlot(s, name, "[Weapon]");
    readPath(s, "bulletImage", w.bulletImage, path);

    // Grip and animations.
    if (const json* grip = s.get("avatarGrip"); grip && grip->is_object()) w.avatarGrip = *grip;
    if (const std::optional<KRConfigSection> clips = s.child("animations")) {
        for (auto [key, field] : {std::pair{"draw", &w.draw}, std::pair{"holster", &w.holster}, std::pair{"fire", &w.fire},
                                  std::pair{"reload", &w.reload}, std::pair{"reloadPartial", &w.reloadPartial},
                                  std::pair{"rack", &w.rack}, std::pair{"modeSwitch", &w.modeSwitch}})
            *field = clips->value(key, std::string());
    }
    s.read("rackAfterShot", w.rackAfterShot);

    // Projectiles.
    if (const std::optional<KRConfigSection> p = s.child("projectiles")) {
        for (auto [key, field] : {std::pair{"muzzleVelocity", &w.muzzleVelocity}, std::pair{"damage", &w.damage},
                                  std::pair{"recoil", &w.recoil}, std::pair{"sway", &w.sway},
                                  std::pair{"gunshotRange", &w.gunshotRange}, std::pair{"accuracy", &w.accuracy},
                                  std::pair{"movingAccuracyPenalty", &w.movingAccuracyPenalty}})
            p->read(key, *field);
        p->read("sprintSpread", w.sprintSpread, 0.0f, 1.0f);
        p->read("maxRange", w.maxRange);
        p->read("showImpactMarkers", w.showImpactMarkers);
        constexpr float kNoLimit = 3.4e38f;
        for (auto [key, field] : {std::pair{"bulletDropAtMaxRange", &w.bulletDropAtMaxRange},
                                  std::pair{"steadyRange", &w.steadyRange}, std::pair{"wildSpread", &w.wildSpread},
                                  std::pair{"closeRangeDamageBonus", &w.closeRangeDamageBonus},
                                  std::pair{"closeRangeDistance", &w.closeRangeDistance},
                                  std::pair{"penetration", &w.penetration}})
            p->read(key, *field, 0.0f, kNoLimit);
        w.penetrationSet = p->get("penetration") && p->get("penetration")->is_number();
        p->read("penetrationFalloff", w.penetrationFalloff);
        p->read("closeRangePenetrationBonus", w.closeRangePenetrationBonus, 0.0f, kNoLimit);
        p->read("closeRangePenetrationDistance", w.closeRangePenetrationDistance, 0.0f, kNoLimit);
        readVec3(*p, "muzzleOffset", w.muzzleOffset);
        if (const json* count = p->get("numProjectiles"); count && count->is_number()) {
            const double n = count->get<double>();
            if (n >= 1.0 && n < 33.0) w.numProjectiles = KRConfigSection::toInt32(n);
            else warn(name, "numProjectiles for '", "' must be between 1 and 32. Using default.");
        }
        if (const json* spread = p->get("spread"); spread && spread->is_number()) {
            if (spread->get<double>() >= 0.0) w.spread = spread->get<float>();
            else warn(name, "spread for '", "' cannot be negative. Using default.");
        }
        withBlockPath(p->path(), [&] {
            KRImpactSparkConfig::parse(p->object(), w.sparks);
            KRProjectileAudioConfig::parse(p->object(), w.audio);
            KRProjectileAudioConfig::resolvePaths(w.audio, path);
            KRPelletCloudConfig::parse(p->object(), w.cloud);
        });
        if (w.cloud.pellets >= 1 && w.numProjectiles >= 2)
            warn(name, "'", "' fires a pellet cloud; numProjectiles is ignored.");
    }

    // Depth of field and zoom.
    if (const std::optional<KRConfigSection> dof = s.child("depthOfField")) {
        w.depthOfField.enabled = dof->value("enabled", false);
        w.depthOfField.focalDistance = dof->value("focalDistance", 200.0f);
        w.depthOfField.focalRange = dof->value("focalRange", 100.0f);
        w.depthOfField.maxBlur = dof->value("maxBlur", 5.0f);
    }
    if (const std::optional<KRConfigSection> zoom = s.child("zoom")) {
        WeaponConfig::ZoomConfig& z = w.zoom;
        z.enabled = zoom->value("enabled", false);
        z.fovMultiplier = zoom->value("fovMultiplier", 1.0f);
        z.scopedFovMultiplier = zoom->value("scopedFovMultiplier", 0.25f);
        z.hasScope = zoom->value("hasScope", false);
        z.overlayModel = zoom->value("overlayModel", false);
        z.magnifyModel = zoom->value("magnifyModel", false);
        z.alwaysScoped = zoom->value("alwaysScoped", false);
        if (const json* levels = zoom->get("scopeZoomLevels"); levels && levels->is_array())
            for (const json& level : *levels)
                if (level.is_number()) z.scopeZoomLevels.push_back(level.get<float>());
        if (!z.scopeZoomLevels.empty()) z.hasScope = true;
        readPath(*zoom, "scopeOverlay", z.scopeOverlay, path);
        readPath(*zoom, "scopeReticle", z.scopeReticle, path);
        readPath(*zoom, "scopeShadow", z.scopeShadow, path);
        readPath(*zoom, "scopeWarp", z.scopeWarp, path);
        z.scopeEdgeStretch = krClamp(zoom->value("scopeEdgeStretch", 0.0f), 0.0f, 0.3f);
        readVec3(*zoom, "reticleColor", z.reticleColor);
        z.scopeMask = krClamp(zoom->value("scopeMask", 0.0f), 0.0f, 1.0f);
        float offset[2];
        if (readNumbers(*zoom, "scopeMaskOffset", offset, 2)) z.scopeMaskOffset = {offset[0], offset[1]};
    }

    // Handling, fire modes and fire rate.
    s.read("weaponScale", w.weaponScale);
    s.read("handlingWeight", w.handlingWeight);
    if (const json* modes = s.get("fireModes"); modes && modes->is_array()) {
        w.fireModes.clear();
        for (const json& mode : *modes) {
            if (!mode.is_number_integer()) continue;
            const double value = KRConfigSection::numberOf(mode, s.pathOf("fireModes"));
            if (value == -1.0 || value > 0.0) w.fireModes.push_back(KRConfigSection::toInt32(value));
            else warn(name, "invalid fire mode value " + mode.dump() + " for '", "'. Ignoring.");
        }
        if (w.fireModes.empty()) w.fireModes = {1};
    }
    if (const json* rate = s.get("fireRate"); rate && rate->is_number()) {
        w.fireRate = rate->get<float>();
        s.read("fireClipFitsRate", w.fireClipFitsRate);
        s.read("pickupOnly", w.pickupOnly);
        if (!(w.fireRate > 0.0f)) {
            warn(name, "fireRate must be positive for '", "'. Using default 10.0.");
            w.fireRate = 10.0f;
        }
    }
    if (const json* crosshair = s.get("crosshair")) {
        if (crosshair->is_boolean()) {
            w.crosshair = crosshair->get<bool>();
        } else if (crosshair->is_string()) {
            w.crosshair = true;
            w.crosshairStyle = crosshair->get<std::string>();
        }
    }
    s.readIfString("crosshairStyle", w.crosshairStyle);
    s.read("usableUnderwater", w.usableUnderwater);

    // Menu card.
    s.read("menuPrice", w.menuPrice);
    s.read("menu", w.menu);
    if (const json* groups = s.get("groups"); groups && groups->is_array())
        for (const json& group : *groups)
            if (group.is_string()) w.groups.push_back(group.get<std::string>());
    readPath(s, "menuImage", w.menuImage, path);
    readPath(s, "menuText", w.menuText, path);
    s.read("unlockRank", w.unlockRank);
    s.read("menuOrder", w.menuOrder);
    readPath(s, "menuImageLocked", w.menuImageLocked, path);

    // Transform and tracer.
    if (const std::optional<KRConfigSection> transform = s.child("transform")) {
        readVec3(*transform, "position", w.transform.position);
        readVec3(*transform, "rotation", w.transform.rotation);
    }
    if (const std::optional<KRConfigSection> tracer = s.child("tracer")) {
        WeaponConfig::TracerConfig& t = w.tracer;
        t.enabled = tracer->value("enabled", false);
        t.glow = tracer->value("glow", 2.0f);
        t.decayRate = tracer->value("decayRate", 0.5f);
        t.thickness = tracer->value("thickness", 0.3f);
        t.length = tracer->value("length", 800.0f);
        t.particles = tracer->value("particles", false);
        t.particleRate = tracer->value("particleRate", 30.0f);
        t.frequency = std::max(1, tracer->value("frequency", std::int32_t{1}));
        t.startOffset = tracer->value("startOffset", 15.0f);
        readVec3(*tracer, "color", t.color);
    }

    // Nested blocks.
    parseProjectileModelConfig(entry, w.projectileModel, path);
    parseWorldModelConfig(entry, w.worldModel, path);
    withBlockPath(s.path(), [&] {
        KRMuzzleFlashConfig::parse(entry, w.muzzleFlash);
        KRSprayConfig::parse(entry, w.spray);
        KRSprayConfig::resolvePaths(w.spray, path);
    });
    float tip[3];
    if (readNumbers(s, "muzzleTip", tip, 3))
        w.muzzleTip = glm::vec3(krClamp(tip[0], 0.0f, 1.0f), krClamp(tip[1], 0.0f, 1.0f), krClamp(tip[2], 0.0f, 1.0f));
    KRHoldBreathConfig::parse(entry, w.holdBreath);
    for (std::string* sound : {&w.holdBreath.inhaleSound, &w.holdBreath.exhaleSound})
        if (!sound->empty()) *sound = path(*sound);
    if (const std::optional<KRConfigSection> sounds = s.child("sounds")) {
        for (auto [key, field] : {std::pair{"draw", &w.sounds.draw}, std::pair{"holster", &w.sounds.holster},
                                  std::pair{"fire", &w.sounds.fire}, std::pair{"reload", &w.sounds.reload},
                                  std::pair{"reloadPartial", &w.sounds.reloadPartial}})
            readPath(*sounds, key, *field, path);
    }
    w.applyMeleeBlock(entry, "[Weapon]");
    return w;
}

void KRGameConfiguration::parseProjectileModelConfig(const json& entry, WeaponConfig::ProjectileModelConfig& model,
                                                     const PathFunction& path)
{
    if (!entry.is_object() || !entry.contains("projectileModel")) return;
    const json& value = entry["projectileModel"];
    if (value.is_string()) {
        const std::string file = value.get<std::string>();
        model.file = file.empty() ? file : path(file);
        return;
    }
    if (!value.is_object()) return;
    const KRConfigSection s(value, "projectileModel");
    readPath(s, "file", model.file, path);
    for (auto [key, list] : {std::pair{"flight", &model.flight}, std::pair{"impact", &model.impact},
                             std::pair{"rest", &model.rest}})
        if (const json* names = s.get(key)) readNameList(*names, *list);
    s.read("scale", model.scale);
    s.read("linger", model.linger);
    s.read("penetration", model.penetration);
    s.readIfNumber("fallSpeed", model.fallSpeed, 0.0f, 3.4e38f);
    s.readIfString("forward", model.forward);
    const json* collect = s.get("collect");
    if (!collect) return;
    if (collect->is_boolean()) {
        model.collect.enabled = collect->get<bool>();
    } else if (collect->is_object()) {
        const KRConfigSection c(*collect, s.pathOf("collect"));
        model.collect.enabled = c.value("enabled", true);
        c.readIfNumber("recoverySuccessPct", model.collect.recoverySuccessPct, 0.0f, 1.0f);
        c.readIfNumber("reach", model.collect.reach, 0.25f, 3.4e38f);
        c.readIfNumber("lookAngle", model.collect.lookAngle, 1.0f, 90.0f);
        std::string collectName;
        if (c.readIfString("name", collectName) && !collectName.empty()) model.collect.name = collectName;
    }
}

void KRGameConfiguration::parseWorldModelConfig(const json& entry, WeaponConfig::WorldModelConfig& model,
                                                const PathFunction& path)
{
    if (!entry.is_object() || !entry.contains("worldModel")) return;
    model.present = true;
    const json& value = entry["worldModel"];
    if (value.is_string()) {
        const std::string file = value.get<std::string>();
        model.file = file.empty() ? file : path(file);
        return;
    }
    if (!value.is_object()) return;
    const KRConfigSection s(value, "worldModel");
    readPath(s, "file", model.file, path);
    readVec3(s, "support", model.support);
    readVec3(s, "offset", model.offset);
    readVec3(s, "rotation", model.rotation);
    s.read("scale", model.scale);
    readPath(s, "pickupSound", model.pickupSound, path);
    readPath(s, "ground", model.ground, path);
}
