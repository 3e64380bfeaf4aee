// The recipe of a model's synthesised stance clips: crouch down and stand up from its standing
// clip, crouched versions of other clips, jumps, all optionally repeated for named variants.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How one crouch-down clip is posed.
struct KRStanceClipSpec {
    enum class KneelStyle : std::uint8_t { Step = 0, Reach = 1 };
    int frames = 10;
    int durationMs = 300;
    float heightFraction = 0.6f;    // crouched top height, share of the standing height range
    float trunkLeanDeg = 14.0f;
    float maxThighTiltDeg = 30.0f;
    float heelLiftDeg = 60.0f;
    float frontThighDeg = 60.0f;
    float kneeClearance = 0.12f;
    KneelStyle kneelStyle = KneelStyle::Reach;
    float frontStep = 0.0f;
    float shinLiftDeg = 12.0f;
    float shinTuckDeg = 35.0f;

    bool operator==(const KRStanceClipSpec&) const = default;
};

// One synthesised jump clip.
struct KRJumpClipSpec {
    int frames = 12;
    int durationMs = 500;
    float dipFraction = 0.1f;
    float tuckHipDeg = 45.0f;
    float tuckKneeDeg = 85.0f;
    float leanDeg = 10.0f;
    float strideDeg = 0.0f;
    float airLeanDeg = 6.0f;
    float headDownDeg = 10.0f;

    bool operator==(const KRJumpClipSpec&) const = default;
};

struct KRStanceClipRecipe {
    struct Variant {
        std::string source;   // an existing clip of the model
        std::string name;     // the clip made from it

        bool operator==(const Variant&) const = default;
    };

    bool enabled = true;
    std::string base;
    int baseFrame = 0;
    std::string crouch;
    std::string stand;
    std::vector<Variant> crouched;
    KRStanceClipSpec spec;
    std::string jump;
    KRJumpClipSpec jumpClip;
    std::string jumpMove;
    KRJumpClipSpec jumpMoveClip{12, 500, 0.1f, 35.0f, 60.0f, 18.0f, 35.0f, 6.0f, 10.0f};
    std::vector<std::string> variants;
    std::vector<Variant> gripped;

    bool operator==(const KRStanceClipRecipe&) const = default;
};
