// What the main display offers for extended-dynamic-range output.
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
    // This platform reports no extended dynamic range: an SDR display with headroom 1.0.
    static KRDisplayHDRInfo queryPrimaryDisplay();
};
