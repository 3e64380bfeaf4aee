// The clip name of each animation role of a hunter avatar, as other players and computer
// hunters see it: the idle clip first.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

struct NetworkAvatarAnimations {
    std::string idle = "Hr_idle", walk = "Hr_wlk", run = "Hr_run", die = "Hr_dead1", swim = "Hr_run",
                jump = "Hr_jump", attack, reload = "Hr_reload", fidget = "Hr_fidget", duck = "Hr_duck",
                unsling = "Hr_unsling", sling = "Hr_sling", death = "Hr_death", crouch = "Hr_crouch",
                stand = "Hr_stand", crouchAttack, crouchReload = "Hr_reload_k", crouchWalk = "Hr_crouch_wlk",
                walkBack = "Hr_wlk_back", strafeLeft = "Hr_strafe_l", strafeRight = "Hr_strafe_r", limpWalk,
                limpWalkHold, jumpMove = "Hr_jump_fwd", jumpSet, draw = "Hr_draw", holster = "Hr_holster",
                crouchDraw = "Hr_crouch_draw", crouchHolster = "Hr_crouch_holster", flinchHead, flinchTorso,
                flinchArmLeft, flinchArmRight, flinchLegLeft, flinchLegRight, flinchMaul, flinchNeck,
                flinchTripLeft, flinchTripRight, flinchStumbleLeft, flinchStumbleRight, getUp = "Hr_getup";

    // Each role with its JSON key, in role order.
    template <typename Visit>
    void forEachRole(Visit&& visit)
    {
        forEachRoleOf(*this, visit);
    }
    template <typename Visit>
    void forEachRole(Visit&& visit) const
    {
        forEachRoleOf(*this, visit);
    }

    bool operator==(const NetworkAvatarAnimations&) const = default;

private:
    template <typename Self, typename Visit>
    static void forEachRoleOf(Self& self, Visit& visit)
    {
        visit("idle", self.idle); visit("walk", self.walk); visit("run", self.run); visit("die", self.die);
        visit("swim", self.swim); visit("jump", self.jump); visit("attack", self.attack); visit("reload", self.reload);
        visit("fidget", self.fidget); visit("duck", self.duck); visit("unsling", self.unsling); visit("sling", self.sling);
        visit("death", self.death); visit("crouch", self.crouch); visit("stand", self.stand);
        visit("crouchAttack", self.crouchAttack); visit("crouchReload", self.crouchReload);
        visit("crouchWalk", self.crouchWalk); visit("walkBack", self.walkBack); visit("strafeLeft", self.strafeLeft);
        visit("strafeRight", self.strafeRight); visit("limpWalk", self.limpWalk); visit("limpWalkHold", self.limpWalkHold);
        visit("jumpMove", self.jumpMove); visit("jumpSet", self.jumpSet); visit("draw", self.draw);
        visit("holster", self.holster); visit("crouchDraw", self.crouchDraw); visit("crouchHolster", self.crouchHolster);
        visit("flinchHead", self.flinchHead); visit("flinchTorso", self.flinchTorso);
        visit("flinchArmLeft", self.flinchArmLeft); visit("flinchArmRight", self.flinchArmRight);
        visit("flinchLegLeft", self.flinchLegLeft); visit("flinchLegRight", self.flinchLegRight);
        visit("flinchMaul", self.flinchMaul); visit("flinchNeck", self.flinchNeck);
        visit("flinchTripLeft", self.flinchTripLeft); visit("flinchTripRight", self.flinchTripRight);
        visit("flinchStumbleLeft", self.flinchStumbleLeft); visit("flinchStumbleRight", self.flinchStumbleRight);
        visit("getUp", self.getUp);
    }
};

// Each role key of an object replaces that role's clip name; a role key that is not a string
// raises KRConfigTypeError naming `path` and the key. A value that is not an object changes nothing.
void parseAvatarAnimations(const nlohmann::json& value, NetworkAvatarAnimations& animations, const std::string& path);
// The clip names by role key.
nlohmann::json avatarAnimationsToJson(const NetworkAvatarAnimations& animations);
