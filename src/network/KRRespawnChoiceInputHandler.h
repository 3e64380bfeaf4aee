// Input of the respawn choice shown after the hunter died in a multiplayer session.
#pragma once

struct KRInputFrame;
class KRSessionRespawn;

class KRRespawnChoiceInputHandler {
public:
    // True when a respawn choice is showing and took the input.
    bool ProcessInput(const KRInputFrame* frame);

    KRSessionRespawn* respawn = nullptr;
    bool choiceShowing = false;
};
