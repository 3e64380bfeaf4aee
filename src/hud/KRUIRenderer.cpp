#include "hud/KRUIRenderer.h"

#include <algorithm>

float KRUIRenderer::sightsScale(float zoom) const
{
    const float transition = std::clamp(aimTransition, 0.0f, 1.0f);
    return 1.0f + (zoom - 1.0f) * transition;
}

float KRUIRenderer::scopePresence() const { return scopeRaised && hasScope ? aimTransition : 0.0f; }

void KRUIRenderer::toggleWeapon()
{
    weaponDrawn = !weaponDrawn;
    weaponState = weaponDrawn ? 1 : 0;
}

void KRUIRenderer::holsterWeapon()
{
    weaponDrawn = false;
    weaponState = 0;
    scopeRaised = false;
    aimTransition = 0.0f;
}

void KRUIRenderer::resetWeaponStateKeepAmmo()
{
    weaponState = 0;
    weaponDrawn = false;
    scopeRaised = false;
}

void KRUIRenderer::setFireButtonHeld(bool held) { fireButtonHeld = held; }

void KRUIRenderer::fireWeapon()
{
    if (weaponDrawn)
        ++shotsFired;
}

void KRUIRenderer::updateAutoFire(double)
{
    if (fireButtonHeld && autoFireMode == 1)
        fireWeapon();
}

void KRUIRenderer::cycleFireMode() { autoFireMode = 1 - autoFireMode; }
void KRUIRenderer::revealAmmoReadout() { message = "Ammo"; }
void KRUIRenderer::reloadWeapon() { ++reloads; }

void KRUIRenderer::toggleScope()
{
    if (hasScope)
        scopeRaised = !scopeRaised;
}

void KRUIRenderer::selectWeaponSlot(int slot)
{
    selectedSlot = slot;
    weaponDrawn = true;
    weaponState = 1;
}
