#include "render/core/KRTimeOfDayBlend.h"

float KRTimeOfDayBlend::g_position = 2.0f;
bool KRTimeOfDayBlend::g_continuous = false;

void KRTimeOfDayBlend::reset()
{
    g_position = 2.0f;
    g_continuous = false;
}
