// Passes that clear the whole screen to one colour.
#pragma once

class KRRhiDevice;

// One pass on the screen, cleared to the colour with depth 1.0, ended at once.
void krClearScreenPass(KRRhiDevice& device, const char* label, float r, float g, float b, float a);
// The screen frame of the full-screen error pages and the terms gate ("Screen frame").
void krBeginScreenFrame(KRRhiDevice& device, float r, float g, float b, float a);
