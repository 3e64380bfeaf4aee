// Finds the first gamepad among the joysticks (rescanning at most once a second while none is in
// use), reads it into a frame's pad state and notices when it is unplugged.
#pragma once
#include <array>
#include <string>

struct KRPadState;

class KRPadReader {
public:
    static constexpr int kJoystickCount = 16;
    static constexpr double kScanInterval = 1.0;

    // Where joysticks are read from: the window system, or a test's scripted pads.
    class Joysticks {
    public:
        virtual ~Joysticks() = default;
        virtual bool present(int id) = 0;
        virtual bool isGamepad(int id) = 0;
        virtual std::string name(int id) = 0; // empty when the library gives none
        // The mapped gamepad state as the library reports it (triggers -1..1); false when it cannot be read.
        virtual bool readGamepad(int id, std::array<bool, 15>& buttons, std::array<float, 6>& axes) = 0;
    };

    explicit KRPadReader(Joysticks& joysticks) : m_joysticks(joysticks) {}

    // Fills the pad of this frame; now is the process clock in seconds.
    void read(KRPadState& pad, double now);
    int slot() const { return m_slot; }

private:
    void dropIfUnplugged();
    void scan(double now);

    Joysticks& m_joysticks;
    int m_slot = -1;
    double m_nextScan = 0.0;
    std::string m_name;
};
