// One hit zone of a model (from its "_hitzones.json" sidecar).
#pragma once
#include <string>

struct FaceHitZoneDef {
    std::string name = "zone";
    float damageMultiplier = 1.0f;
    bool critical = false;
    bool mortal = false;
};
