// The first-person weapon view: the held weapon, its aim and scope, and the HUD around it.
// Here: the state and operations that the input code drives.
#pragma once
#include <string>

class KRUIRenderer {
public:
    // 1 with no zoom, falling toward the zoom as the aim transition completes.
    float sightsScale(float zoom) const;
    // Above 0 while a scope view is present.
    float scopePresence() const;

    void toggleWeapon();
    void holsterWeapon();
    void resetWeaponStateKeepAmmo();
    void setFireButtonHeld(bool held);
    void fireWeapon();
    void updateAutoFire(double now);
    void cycleFireMode();
    void revealAmmoReadout();
    void reloadWeapon();
    void toggleScope();
    // Slot 1 to 9; an empty slot shows "No weapon in slot " and the number.
    void selectWeaponSlot(int slot);

    bool weaponDrawn = false;
    bool waterExempt = false;      // the current weapon may be used in deep water
    bool holdBack = false;         // the forced holster leaves the weapon alone
    int weaponState = 0;           // nonzero while a weapon is held
    bool holdBreath = false;       // written by the input code every frame
    bool scopeRaised = false;
    int scopeZoomStep = 0;
    bool hasScope = false;
    float aimTransition = 0.0f;    // 0..1; 0.999 and above is fully aimed
    float lookZoom = 1.0f;         // the zoom that scales look sensitivity
    float playerZoom = 1.0f;       // the zoom handed to the player
    bool fireButtonHeld = false;
    int autoFireMode = 0;          // 0 single, 1 automatic
    int selectedSlot = 0;
    int shotsFired = 0;
    int reloads = 0;
    std::string message;           // the last line shown to the player
};
