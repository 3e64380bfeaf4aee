#include "world/core/KRGeometrySettings.h"

#include "config/core/KRConfigSection.h"

#include <filesystem>

KRWindSettings KRWindSettings::read(const KRConfigSection& block)
{
    KRWindSettings wind;
    block.read("enabled", wind.enabled);
    block.read("strength", wind.strength);
    block.read("speed", wind.speed);
    block.read("gustSpeedScale", wind.gustSpeedScale);
    block.read("gustAmpScale", wind.gustAmpScale);
    block.read("tremorScale", wind.tremorScale);
    block.read("swayFraction", wind.swayFraction);
    block.read("minInstances", wind.minInstances);
    block.read("directionAngle", wind.directionAngle);
    return wind;
}

std::string KRGeometrySettings::shaderFolder() const
{
    return (std::filesystem::path(basePath) / "shaders").string();
}
