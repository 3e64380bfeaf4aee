// Window tests need a display: without one they skip with a message.
#pragma once
#include <cstdlib>

#include <gtest/gtest.h>

#define KR_REQUIRE_DISPLAY()                                                      \
    do {                                                                          \
        if (std::getenv("DISPLAY") == nullptr)                                    \
            GTEST_SKIP() << "no display (run under xvfb-run)";                    \
    } while (false)
