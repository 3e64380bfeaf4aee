// Input while the binoculars are raised: zoom steps and lowering them.
#pragma once

struct KRInputFrame;
struct KRInputConfig;
class KRRadarSystem;

class KRBinocularsInputHandler {
public:
    enum Result { NotHandled = 0, Handled = 1, HandledStop = 2 };

    // Whether it took the input, and whether the hunter must get nothing this frame.
    int ProcessInput(const KRInputFrame* frame);

    KRRadarSystem* radar = nullptr;
    const KRInputConfig* config = nullptr;
};
