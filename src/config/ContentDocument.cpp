// The document of the player profile, the stored trophies, the equipment block and the content
// lists (spawns, spawn groups, licences, static objects). Stored file paths are written relative
// to the base folder again.
#include "config/KRGameConfiguration.h"

using nlohmann::json;

namespace {

// Null, an empty object and an empty array are empty; any other value is not.
bool isEmptyDocument(const json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

} // namespace

json KRGameConfiguration::trophyToJson(const TrophyRecord& t) const
{
    json out = json::object();
    for (auto [key, value] : {std::pair{"uuid", &t.uuid}, std::pair{"spawnId", &t.spawnId},
                              std::pair{"modelRef", &t.modelRef}, std::pair{"note", &t.note}})
        if (!value->empty()) out[key] = *value;
    if (!t.modelPath.empty()) out["modelPath"] = relativeToBase(t.modelPath);
    out["name"] = t.name;
    out["poseAnimation"] = t.poseAnimation;
    out["scale"] = t.scale;
    out["weight"] = t.weight;
    out["height"] = t.height;
    out["length"] = t.length;
    out["killDistance"] = t.killDistance;
    out["weapon"] = t.weapon;
    out["score"] = t.score;
    out["wasMortalKill"] = t.wasMortalKill;
    out["date"] = t.date;
    out["time"] = t.time;
    out["animationFrame"] = t.animationFrame;
    out["slotIndex"] = t.slotIndex;
    if (t.heightOffset != 0.0f) out["heightOffset"] = t.heightOffset;
    return out;
}

void KRGameConfiguration::writeProfileAndTrophies(json& document) const
{
    document["playerProfile"] = playerProfile.toJson();
    if (trophies.empty()) return;
    json list = json::array();
    for (const TrophyRecord& trophy : trophies) list.push_back(trophyToJson(trophy));
    document["trophies"] = std::move(list);
}

void KRGameConfiguration::writeEquipment(json& document) const
{
    if (!isEmptyDocument(equipmentBase))
        document["equipment"] = equipmentBase;
    else if (!isEmptyDocument(equipment))
        document["equipment"] = equipment;
}

json KRGameConfiguration::spawnToJson(const ConfigSpawn& spawn) const
{
    json out = spawn.json;
    if (!out.is_object()) out = json::object();
    if (const std::string file = relativeToBase(spawn.file); file != spawn.file) out["file"] = file;
    // The sidecar paths were resolved on reading: make them relative too, or a reload would
    // resolve them a second time.
    if (auto sidecars = out.find("hdMaterials"); sidecars != out.end() && sidecars->is_object())
        for (auto& [key, path] : sidecars->items())
            if (path.is_string()) path = relativeToBase(path.get<std::string>());
    if (spawn.groups.empty())
        out.erase("groups");
    else
        out["groups"] = spawn.groups;
    return out;
}

json KRGameConfiguration::licenseToJson(const ConfigLicense& license) const
{
    const bool canonical = license.id.rfind(kCanonicalPrefix, 0) == 0;
    json out = {{"id", canonical ? license.id.substr(kCanonicalPrefix.size()) : license.id},
                {"name", license.name}};
    if (!license.groups.empty()) out["groups"] = license.groups;
    if (license.menu) {
        json menu = {{"menuPrice", license.menuPrice}};
        if (!license.menuImage.empty()) menu["menuImage"] = relativeToBase(license.menuImage);
        if (!license.menuText.empty()) menu["menuText"] = relativeToBase(license.menuText);
        out["menu"] = std::move(menu);
    }
    return out;
}

json KRGameConfiguration::staticObjectToJson(const ConfigStaticObject& object)
{
    json out = object.source.is_object() ? object.source : json::object();
    if (object.heightOffset != 0.0f)
        out["heightOffset"] = object.heightOffset;
    else
        out.erase("heightOffset");
    if (!object.collisionEnabled) {
        out.erase("collision");
        return out;
    }
    json collision = {{"enabled", true},
                      {"blocksMovement", object.blocksMovement},
                      {"blocksShots", object.blocksShots},
                      {"blocksAI", object.blocksAI},
                      {"material", object.material}};
    if (object.collisionShape == ConfigStaticObject::Box) collision["shape"] = "box";
    if (object.collisionShape == ConfigStaticObject::Solid) collision["shape"] = "solid";
    out["collision"] = std::move(collision);
    return out;
}

void KRGameConfiguration::writeContentLists(json& document) const
{
    json spawnList = json::array();
    for (const ConfigSpawn& spawn : spawns)
        if (spawn.modFolder.empty()) spawnList.push_back(spawnToJson(spawn));
    document["spawns"] = std::move(spawnList);
    if (!spawnGroups.empty()) {
        json groups = json::array();
        for (const SpawnGroup& group : spawnGroups) {
            json entry = {{"name", group.name}, {"displayName", group.displayName}};
            if (!group.description.empty()) entry["description"] = group.description;
            groups.push_back(std::move(entry));
        }
        document["spawnGroups"] = std::move(groups);
    }
    if (!licenses.empty()) {
        json list = json::array();
        for (const ConfigLicense& license : licenses)
            if (license.modFolder.empty()) list.push_back(licenseToJson(license));
        document["licenses"] = std::move(list);
    }
    if (!staticObjects.empty()) {
        json list = json::array();
        for (const ConfigStaticObject& object : staticObjects) list.push_back(staticObjectToJson(object));
        document["objects"] = std::move(list);
    }
}
