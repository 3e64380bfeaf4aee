#include "rhi/metal/KRMetalPresent.h"

#include <cstdio>

bool KRMetalPresent::init(GLFWwindow*)
{
    std::printf("[Metal] no Metal device available\n");
    return false;
}
