#include "hud/KRRadarSystem.h"

#include <iostream>

namespace {

const char* visionModeName(int mode)
{
    switch (mode) {
    case KRRadarSystem::VisionGreen:
        return "CLASSIC GREEN";
    case KRRadarSystem::VisionBlackWhite:
        return "BLACK/WHITE";
    case KRRadarSystem::VisionFlashlight:
        return "FLASHLIGHT";
    default:
        return "OFF";
    }
}

} // namespace

void KRRadarSystem::handleShipStatusInput(int key, bool pressed)
{
    if (key == 256 && pressed)
        shipStatusOpen = false;
}

void KRRadarSystem::closeEquipmentMenus()
{
    equipmentViewOpen = false;
    callSelectionOpen = false;
    chosenEquipmentItem = -1;
    weaponLoadoutOpen = false;
    weaponLoadoutReplacing = false;
}

void KRRadarSystem::toggleEquipmentView() { equipmentViewOpen = !equipmentViewOpen; }

void KRRadarSystem::toggleMap()
{
    if (!mapAvailable || hudLocked)
        return;
    mapOpen = !mapOpen;
    std::cout << (mapOpen ? "[AreaMap] Map opened" : "[AreaMap] Map closed") << std::endl;
}

void KRRadarSystem::toggleBinoculars()
{
    if (!binocularsAvailable)
        return;
    if (binocularsRaised) {
        deactivateBinoculars();
        return;
    }
    binocularsRaised = true;
    mapOpen = false;
    std::cout << "[Binoculars] Activated at " << binocularsZoom << "x" << std::endl;
}

void KRRadarSystem::deactivateBinoculars()
{
    if (!binocularsRaised)
        return;
    binocularsRaised = false;
    std::cout << "[Binoculars] Deactivated" << std::endl;
}

void KRRadarSystem::cycleNightVisionMode()
{
    nightVisionMode = (nightVisionMode + 1) % 4;
    std::cout << "[NightVision] Mode: " << visionModeName(nightVisionMode) << std::endl;
}

void KRRadarSystem::toggleFlashlight()
{
    if (nightVisionMode == VisionFlashlight)
        nightVisionMode = VisionOff;
    else if (nightVisionUsable && !dead)
        nightVisionMode = VisionFlashlight;
    std::cout << (nightVisionMode == VisionFlashlight ? "[NightVision] Mode: FLASHLIGHT" : "[NightVision] Mode: OFF")
              << std::endl;
}

bool KRRadarSystem::pickFirstCustomItem()
{
    if (customItems.empty())
        return false;
    equipmentViewOpen = true;
    chosenEquipmentItem = 0;
    return true;
}

std::string KRRadarSystem::pickFirstEquipmentAction()
{
    if (equipmentActions.empty())
        return {};
    equipmentViewOpen = true;
    return equipmentActions.front();
}

void KRRadarSystem::cycleToNextCall()
{
    if (callCount > 0)
        selectedCall = (selectedCall + 1) % callCount;
}
