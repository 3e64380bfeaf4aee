// What models take from the loaded configuration: the runtime folder whose "shaders" folder holds
// their programs, and the "wind" block.
#pragma once
#include <cstdint>
#include <string>

class KRConfigSection;

struct KRWindSettings {
    bool enabled = false;
    float strength = 0.3f;
    float speed = 2.0f;
    float gustSpeedScale = 1.8f;
    float gustAmpScale = 0.6f;
    float tremorScale = 1.0f;
    float swayFraction = 0.026f;
    std::int32_t minInstances = 20;
    float directionAngle = 0.0f; // degrees

    // The block's keys over the defaults; a key of the wrong type throws KRConfigTypeError.
    static KRWindSettings read(const KRConfigSection& block);
    bool operator==(const KRWindSettings&) const = default;
};

struct KRGeometrySettings {
    std::string basePath;        // runtime folder; empty: the built-in "shaders/" sources
    bool windBlockPresent = false; // without a block the wind keeps its initial values
    KRWindSettings wind;

    // basePath joined with "shaders".
    std::string shaderFolder() const;
    bool operator==(const KRGeometrySettings&) const = default;
};
