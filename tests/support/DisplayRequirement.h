// Whether a test that needs a display, an OpenGL context or a driver capability may skip without one.
// On CI (CI set) and under scripts/test (KR_REQUIRE_DISPLAY set) it may not: a broken X server or driver
// would otherwise turn a run green by skipping every pixel check. A developer without a display sets
// KR_ALLOW_NO_DISPLAY=1 to skip them again.
#pragma once
#include <string>

#include <gtest/gtest.h>

namespace krtest {

// True when a missing display, context or capability must fail the test rather than skip it.
bool displayRequired();

// What the failure adds to the reason: why a display was required and how to skip instead.
std::string displayRequiredNote();

// Empty when the environment names a display (X11 or Wayland), else why there is none.
std::string missingDisplay();

} // namespace krtest

// Ends the test because something it needs from the display is missing: a failure where a display
// is required, else a skip. Usable in test bodies and SetUp.
#define KR_DISPLAY_MISSING(reason)                                                          \
    do {                                                                                    \
        if (krtest::displayRequired()) {                                                    \
            GTEST_FAIL() << (reason) << krtest::displayRequiredNote();                      \
        } else {                                                                            \
            GTEST_SKIP() << (reason);                                                       \
        }                                                                                   \
    } while (false)

// Ends the test (as KR_DISPLAY_MISSING) when the environment names no display.
#define KR_NEED_DISPLAY()                                                                   \
    do {                                                                                    \
        if (const std::string whyNoDisplay = krtest::missingDisplay(); !whyNoDisplay.empty()) \
            KR_DISPLAY_MISSING(whyNoDisplay);                                               \
    } while (false)
