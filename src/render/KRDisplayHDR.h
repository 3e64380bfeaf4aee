// What the main display offers for extended-dynamic-range output. This platform's windowing gives
// no headroom, so both headrooms are 1 and the display is reported as SDR; the display's name is
// its monitor's (empty when there is none).
#pragma once
#include <string>

struct KRDisplayHDRInfo {
    bool hdrCapable = false;        // the potential headroom exceeds 1.05
    float peakNits = 0.0f;          // 0 where the platform gives none
    float blackNits = 0.0f;
    float fullFrameNits = 0.0f;
    float headroom = 1.0f;          // the current headroom above SDR white
    std::string displayName;
    std::string summary;            // one line for the log
};

class KRDisplayHDR {
public:
    static KRDisplayHDRInfo queryPrimaryDisplay();
    // The report for a display of that name and headrooms (multiples of SDR white, at least 1).
    static KRDisplayHDRInfo reportFor(std::string displayName, float currentHeadroom, float potentialHeadroom);
    // The primary monitor's name; empty without a monitor or before the window system starts.
    static std::string mainScreenName();
};
