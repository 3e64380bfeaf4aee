// Turns the view of the HDR calibration room from the pointer and the right stick.
#pragma once

struct KRInputConfig;

class KRHDRCalibrationInputHandler {
public:
    void ProcessMouseLook(double dx, double dy);
    void ProcessGamepadLook(double dt);

    const KRInputConfig* config = nullptr;
    float yaw = 0.0f;
    float pitch = 0.0f;
};
