// The one test of whether a key binding is held in a frame, used by every input handler.
#pragma once

struct KRInputFrame;
struct KRKeyBinding;

namespace KRInputBinding {

// A bound key (0..348) or mouse button (0..7) is held in the frame, else the pad's part of the
// binding is down. Without a frame only the pad is asked.
bool down(const KRInputFrame* frame, const KRKeyBinding& binding);

} // namespace KRInputBinding
