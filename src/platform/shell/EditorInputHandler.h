// Flies the map editor's camera: fixed keys move it, Shift and Alt change its speed, and the mouse
// turns it freely or, in pointer mode, only while the left button is held.
#pragma once
#include <memory>

struct KRInputFrame;
struct KRInputConfig;
class KREditorController;

class EditorInputHandler {
public:
    static constexpr float kMaxPitch = 89.0f;

    void Bind(std::shared_ptr<KREditorController> newController);
    void BindInputConfig(const KRInputConfig* newConfig) { config = newConfig; }
    void SetLookAngles(float newYaw, float newPitch);
    void ProcessMouseButton(int button, bool pressed);
    void ProcessMouseLook(double dx, double dy);
    // The time step is measured here from the process clock, not taken from dt.
    void ProcessInput(const KRInputFrame& frame, double dt);

    std::shared_ptr<KREditorController> controller;
    const KRInputConfig* config = nullptr;
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool skipNextLook = false;
    bool pointerMode = false;
    bool rightButtonDown = false;
    bool leftButtonHeld = false;
    double lastTime = 0.0;
};
