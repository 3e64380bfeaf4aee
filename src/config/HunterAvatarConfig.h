// How a hunter avatar looks and animates (the player's as others see it, and the computer
// hunters'), and the avatar members of the "multiplayer" section.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "player/core/KRLocomotionRecipe.h"
#include "player/core/KRStanceClipRecipe.h"
#include "player/core/NetworkAvatarAnimations.h"
#include "session/core/HunterReactions.h"

struct HunterAvatarConfig {
    std::string model;                      // character model file
    NetworkAvatarAnimations avatarAnimations;
    KRStanceClipRecipe avatarStance;
    KRLocomotionRecipe avatarLocomotion;
    std::string skin;                       // skin texture replacing the model's own; empty for none

    bool operator==(const HunterAvatarConfig&) const = default;
};

// The avatar members of the multiplayer record.
struct MultiplayerAvatarConfig {
    std::string playerModel;                // resolved path of the player's model
    bool playerModelSet = false;            // config.json named a "playerModel"
    NetworkAvatarAnimations avatarAnimations;
    KRStanceClipRecipe avatarStance;
    KRLocomotionRecipe avatarLocomotion;
    KRGripSpec avatarGrip{.name = "rifle"}; // how a weapon is held; the default grip of every weapon
    KRGripSpec avatarCarry{.name = "rifle"}; // how a weapon is carried slung
    bool carryEnabled = true;
    HunterDeathReactions deathReactions;
    HunterAvatarConfig poacherAvatar = defaultPoacherAvatar();
    HunterHitReactions hitReactions;

    // The computer hunters' avatar: the legacy hunter model with its clips.
    static HunterAvatarConfig defaultPoacherAvatar();

    bool operator==(const MultiplayerAvatarConfig&) const = default;
};
