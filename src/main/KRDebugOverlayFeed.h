// The debug overlay of one game session: each frame it ages the debug stores, fills the overlay's
// context from what the session holds (frame rate and cap, the map, the creatures, the debug
// stores, the profiler, the view distance) and draws the overlay's windows inside the ImGui frame
// while the debug-UI switch is on. The drawings placed in the world (creature labels, the last
// ray) need the session's camera, which sessions do not hold yet.
#pragma once
#include "platform/shell/KRDebugUIRenderer.h"

struct KRInputFrame;
struct KRProcessRecord;
struct KRSessionRecord;

class KRDebugOverlayFeed {
public:
    // The debug-UI switch starts from the configuration's imguiDebug.
    static constexpr int kToggleKey = 290;   // F1

    explicit KRDebugOverlayFeed(bool showDebugUI);

    // A press of F1 flips the debug-UI switch while the debug keys are enabled.
    void followToggleKey(const KRInputFrame& input, bool debugKeysEnabled);
    // Ages the stores, and draws when the frame has an ImGui frame open (between its new frame and
    // its render). Main thread.
    void frame(const KRProcessRecord& process, const KRSessionRecord& session, double now, double dt,
               bool inImGuiFrame);
    // The context of a frame, as the overlay gets it.
    static DebugUIContext context(const KRProcessRecord& process, const KRSessionRecord& session, double now, double dt);

    bool showDebugUI = false;

private:
    KRDebugUIRenderer m_renderer;
    bool m_toggleKeyHeld = false;
};
