#include "main/KRHuntEarnings.h"

#include <iostream>

void KRHuntEarnings::persist(KRPlayerProfile* profile, bool locked, const std::function<bool()>& save)
{
    if (locked && pending()) {
        std::cout << "[Hunt] Score/trophy persistence BLOCKED - creators mode or debug flags used this run. Discarding "
                  << trophies.size() << " trophies, " << tranquiliserScore << " tranq score and " << poacherBounty
                  << " poacher bounty\n";
        clear();
    }
    if (profile != nullptr && pending()) {
        const std::int32_t earned = addToProfile(*profile);
        if (save())
            std::cout << "[Hunt] Profile saved. Earned: " << earned << ", New total: " << profile->getScore() << "\n";
        else
            std::cout << "[Hunt] Failed to save profile!\n";
    }
    clear();
}

std::int32_t KRHuntEarnings::addToProfile(KRPlayerProfile& profile)
{
    profile.setActiveScoreMod(scoreMod);
    std::cout << "[Hunt] Session complete - persisting " << trophies.size() << " trophies and " << tranquiliserScore
              << " tranq score (mod: " << (scoreMod.empty() ? "all" : scoreMod) << ")\n";
    const std::string room = KRPlayerProfile::trophyRoomKey(scoreMod);
    std::int32_t earned = 0;
    for (KRPlayerTrophy trophy : trophies) {
        trophy.room = room;
        profile.addTrophy(trophy);
        std::cout << "[Hunt]   Added trophy: " << trophy.creatureName << " (+" << trophy.score << ", room: " << room
                  << ")\n";
        earned += trophy.score;
    }
    if (tranquiliserScore > 0) {
        std::cout << "[Hunt]   Adding tranq score: +" << tranquiliserScore << "\n";
        earned += tranquiliserScore;
    }
    if (poacherBounty >= 1) {
        std::cout << "[Hunt]   Adding poacher bounty: +" << poacherBounty << "\n";
        earned += poacherBounty;
    }
    if (earned >= 1)
        profile.setScore(profile.getScore() + earned);
    return earned;
}

void KRHuntEarnings::clear()
{
    trophies.clear();
    tranquiliserScore = 0;
    poacherBounty = 0;
}
