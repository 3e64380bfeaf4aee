// Lets the player look around the HDR calibration room's current view with the pointer or the
// right stick: offsets from the view's own direction, held within a comfortable cone.
#pragma once

struct KRInputConfig;

class KRHDRCalibrationInputHandler {
public:
    static constexpr float kYawLimit = 75.0f;   // degrees either side
    static constexpr float kPitchLimit = 55.0f;

    void ProcessMouseLook(double dx, double dy);
    void ProcessGamepadLook(float dt);

    const KRInputConfig* config = nullptr; // null: sensitivity 1, not inverted
    float yaw = 0.0f;   // look offsets in degrees
    float pitch = 0.0f;

private:
    float invertSign() const;
    void turn(float yawDegrees, float pitchDegrees);
};
