// The frame's time-of-day blend: its continuous position (0 night, 1 dusk, 2 day) and whether the
// day runs continuously. Written by the frame loop, read by every lit shader's inputs.
#pragma once

struct KRTimeOfDayBlend {
    static float g_position;
    static bool g_continuous;

    // Back to full day without a cycle, as at start (tests).
    static void reset();
};
