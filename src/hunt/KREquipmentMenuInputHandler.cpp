#include "hunt/KREquipmentMenuInputHandler.h"

void KREquipmentMenuInputHandler::ProcessInput(const KRInputFrame*)
{
    seeded = true;
    ++framesHandled;
}
