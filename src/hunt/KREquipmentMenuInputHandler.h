// Navigation of the open equipment views with keys and the pad.
#pragma once

struct KRInputFrame;
struct KRInputConfig;
class KRRadarSystem;
class KRUIRenderer;

class KREquipmentMenuInputHandler {
public:
    void ProcessInput(const KRInputFrame* frame);

    KRRadarSystem* radar = nullptr;
    KRUIRenderer* renderer = nullptr;
    const KRInputConfig* config = nullptr;
    // Cleared by the input manager whenever the hunter gets the input; the next run reseeds its edges.
    bool seeded = false;
    int framesHandled = 0;
};
