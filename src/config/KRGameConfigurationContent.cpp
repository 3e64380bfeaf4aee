// The configuration's content lists that mods are merged into: player models, avatars and the
// equipment overrides in force.
#include "config/KRGameConfiguration.h"

#include <iostream>

namespace fs = std::filesystem;

void KRGameConfiguration::setContentPlayerModels(std::map<std::string, std::string> models, std::string canonicalModel) {
    contentPlayerModels = std::move(models);
    canonicalPlayerModel = std::move(canonicalModel);
}

std::string KRGameConfiguration::playerModelFor(const std::string& avatarId) const {
    if (!avatarId.empty()) {
        for (const ContentAvatar& avatar : contentAvatars) {
            if (avatar.id == avatarId)
                return avatar.model;
        }
    }
    return canonicalPlayerModel.empty() ? playerModel : canonicalPlayerModel;
}

void KRGameConfiguration::setContentAvatars(std::vector<ContentAvatar> avatars) {
    for (ContentAvatar& avatar : avatars) {
        for (std::string* path : {&avatar.model, &avatar.skin}) {
            if (!path->empty() && fs::path(*path).is_relative())
                *path = (fs::path(basePath) / *path).string();
        }
    }
    contentAvatars = std::move(avatars);
}

void KRGameConfiguration::applyEquipmentOverridesForMode(const std::string& mode, const std::string& text) {
    equipment = equipmentBase;
    int inForce = 0;
    for (const ConfigEquipmentOverride& override : equipmentOverrides) {
        if (!override.servesMode(mode))
            continue;
        equipment.merge_patch(override.json);
        ++inForce;
    }
    std::cout << "[Config] Equipment: " << inForce << " patch(es) in force" << (text.empty() ? "" : " " + text) << '\n';
}
