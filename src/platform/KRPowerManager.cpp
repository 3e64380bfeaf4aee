#include "platform/KRPowerManager.h"

#include <iostream>

void KRPowerManager::preventDisplaySleep()
{
    std::cout << "[Power] Display sleep prevention is not available on this platform; nothing held" << std::endl;
}

KRPowerManager::~KRPowerManager()
{
    active = false;
    assertion = 0;
}
