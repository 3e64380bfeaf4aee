// How long the GPU spends on each named stretch of a frame. Render passes mark the start of
// their stretch; each mark ends the previous timer query and begins the next. A frame's results
// are read three frames later, only once its last query is ready, so reading never stalls; the
// times are summed per name until the periodic report prints and clears them.
//
// Main thread only. Mark names are kept as pointers until their frame is read: pass literals.
#pragma once

class KRRhiDevice;

namespace KRGpuTimeline {

inline constexpr int kMarksPerFrame = 32;
inline constexpr int kFrameSlots = 4;

// The device whose command list the queries run on; a different device drops the queries made
// on the previous one (the statistics stay).
void attach(KRRhiDevice* device);
void setEnabled(bool enabled);
bool isEnabled();
// Ends the open stretch and opens the named one; past 32 marks in a frame the rest goes unmeasured.
void mark(const char* name);
// Ends the frame's last stretch, moves to the next frame slot and reads the oldest one.
void endFrame();
// Prints the average and worst time of each name, worst first, then forgets them.
void report();

} // namespace KRGpuTimeline
