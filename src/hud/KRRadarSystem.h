// The hunter's equipment: radar, area map, calls, binoculars, night vision and the equipment
// views. Here: the state and operations that the input code drives.
#pragma once
#include <string>
#include <vector>

class KRRadarSystem {
public:
    enum VisionMode { VisionOff = 0, VisionGreen = 1, VisionBlackWhite = 2, VisionFlashlight = 3 };

    // 1 unless the binoculars are raised.
    float getBinocularsMouseSensitivityMultiplier() const { return binocularsRaised ? binocularsSensitivity : 1.0f; }
    bool isWeaponLoadoutViewOpen() const { return weaponLoadoutOpen; }
    bool isWeaponLoadoutReplacing() const { return weaponLoadoutReplacing; }
    void cancelWeaponLoadoutReplace() { weaponLoadoutReplacing = false; }
    bool isShipStatusUIOpen() const { return shipStatusOpen; }
    // Keys for the ship status panel; Escape (256) closes it.
    void handleShipStatusInput(int key, bool pressed);
    void closeEquipmentMenus();
    void toggleEquipmentView();
    void toggleMap();
    void triggerMapOutage() { mapOutage = true; }
    void toggleBinoculars();
    void deactivateBinoculars();
    void toggleBinocularsFocus() { binocularsFocus = !binocularsFocus; }
    void cycleNightVisionMode();
    void toggleFlashlight();
    void cycleToNextCall();
    // Chooses the first custom equipment item's action row; false when none is carried.
    bool pickFirstCustomItem();
    // Chooses the first equipment action row that can act and returns its label; empty when none.
    std::string pickFirstEquipmentAction();
    void showCallIcon() { callIconShowing = true; }
    // The vision mode in force: 0 while dead.
    int visionMode() const { return dead ? VisionOff : nightVisionMode; }

    bool mapOpen = false;
    bool equipmentViewOpen = false;
    bool callSelectionOpen = false;
    int chosenEquipmentItem = -1;     // the item of the equipment action view; -1 when closed
    bool weaponLoadoutOpen = false;
    bool weaponLoadoutReplacing = false;
    bool shipStatusOpen = false;
    bool binocularsRaised = false;
    bool binocularsAvailable = false;
    bool binocularsFocus = false;
    float binocularsZoom = 4.0f;
    float binocularsSensitivity = 0.25f;
    bool mapAvailable = false;
    bool mapOutage = false;
    bool hudLocked = false;
    bool callsAvailable = false;
    int selectedCall = -1;
    int callCount = 0;
    bool callIconShowing = false;
    std::vector<std::string> customItems;       // carried custom equipment, in the order shown
    std::vector<std::string> equipmentActions;  // labels of the action rows that can act now
    bool explorerCover = false;       // the "explorerCover" equipment is on
    bool nightVisionUsable = false;   // night-vision equipment carried
    bool nightVisionHeldOff = false;
    int nightVisionMode = VisionOff;
    bool dead = false;
};
