// The playable creature the hunter drives: what the creator tools read and tune of it.
#pragma once
#include <string>

class KRDinoPlayerAvatar {
public:
    std::string tuningName;          // the creature's tuning entry
    float swimHeightOffset = 0.0f;   // how high it floats in water; tuned live
    float scale = 1.0f;              // as drawn now
    float authoredScale = 1.0f;      // as its tuning gives it
    float submergedFraction = 0.0f;  // 0..1, the share of the body under water
};
