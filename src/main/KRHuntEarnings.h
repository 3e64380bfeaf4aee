// What the player earned in a hunt, kept until the return to the menu persists it into the
// profile: the trophies taken, the tranquiliser score and the poacher bounty, counted toward the
// hunt's score mod. Every return empties it, saved, discarded or not.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hud/core/KRPlayerProfile.h"

struct KRHuntEarnings {
    std::vector<KRPlayerTrophy> trophies;
    std::int32_t tranquiliserScore = 0;
    std::int32_t poacherBounty = 0;
    std::string scoreMod;               // the mod load mode the hunt's score counts toward

    bool pending() const { return !trophies.empty() || tranquiliserScore > 0 || poacherBounty >= 1; }

    // Adds what is pending to the profile (none: nothing is saved) and saves it with save; with the
    // trophy-and-score lock set the earnings are discarded with a line instead. Empties the record.
    void persist(KRPlayerProfile* profile, bool locked, const std::function<bool()>& save);

private:
    std::int32_t addToProfile(KRPlayerProfile& profile);
    void clear();
};
