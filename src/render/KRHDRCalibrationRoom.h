// The guided calibration of the picture in the trophy room: a camera on rails shows chosen views
// while the player sets one value a step with the keyboard or a pad (paper white, peak brightness
// and shadow detail with HDR output, then field of view and panini projection), and finally keeps
// or discards the values. The room reads the input frame and draws its two ImGui windows; the
// calibration session places the player's camera where the room says.
#pragma once
#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class KRHDRCalibrationInputHandler;
class V2MapFile;
struct KRInputFrame;

struct HDRCalibrationValues {
    float paperWhite = 200.0f; // nits
    float peak = 1000.0f;      // nits
    float shadowDetail = 0.5f; // 0..1
    float fieldOfView = 60.0f; // degrees, vertical
    float panini = 0.0f;       // 0..1
};

class KRHDRCalibrationRoom {
public:
    enum StepKind : int { PaperWhite = 0, PeakBrightness = 1, ShadowDetail = 2, FieldOfView = 3, PaniniProjection = 4 };
    enum Result : int { Calibrating = 0, Kept = 1, Discarded = 2 };

    struct Step {
        const char* title;
        const char* description;
        const char* format;
        float minimum, maximum, increment;
    };
    struct Shot {
        StepKind step;
        float tileX, tileY, height; // tiles
        float yaw, pitch;           // degrees
        float hold;                 // seconds
        const char* name;
    };
    // Where the camera stands and looks.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::vec3 direction{0.0f, 0.0f, 1.0f};
    };

    // A key that fires when pressed, then after 0.38 s every 0.045 s while held.
    struct RepeatKey {
        bool down = false;
        double firstPress = 0.0;
        double lastFire = 0.0;
        bool poll(bool held, double t);
    };

    static const std::array<Step, 5> kSteps;
    static const std::array<Shot, 10> kShots;
    static constexpr float kMoveSeconds = 2.2f;

    void begin(const HDRCalibrationValues& values, double time, bool hdrActive);
    // Result Kept or Discarded ends the calibration. captured: a text entry holds the keyboard.
    Result update(const KRInputFrame& frame, HDRCalibrationValues& values, bool keyboardCaptured);
    // The camera of the shot sequence at time t; false (and nothing written) without a map.
    bool updateCamera(double t, const V2MapFile* map, KRHDRCalibrationInputHandler* handler, Pose& pose);
    void advanceSequence(double t);
    // The signed turn in degrees from one yaw to another the short way round (-180..180).
    static float shortestTurn(float fromYaw, float toYaw);
    void cutTo(int shotIndex, double t);

    StepKind currentStep() const;
    bool currentStepIsHdr() const;
    const char* currentShotName() const;
    float& valueForStep(HDRCalibrationValues& values) const;
    float valueOfStep(const HDRCalibrationValues& values) const;
    void rangeForStep(float& minimum, float& maximum, float& increment) const;
    int stepIndex() const { return m_stepIndex; }
    int stepCount() const { return int(m_steps.size()); }
    int shot() const { return m_shot; }
    float blend() const { return m_blend; }

    std::string note; // shown under the value when not empty

    void renderTitle(float displayWidth) const;
    void renderControls(float displayWidth, float displayHeight, const HDRCalibrationValues& values) const;

private:
    struct Controls {
        bool decrease = false, increase = false, tab = false, enter = false, shift = false, escape = false;
        bool rightBumper = false, leftBumper = false, a = false, b = false;
    };
    static Controls read(const KRInputFrame& frame, bool keyboardCaptured);
    static std::string describe(const HDRCalibrationValues& values);
    int firstShotOfStep() const;
    void remember(const Controls& controls);
    void draw(const HDRCalibrationValues& values) const;

    int m_stepIndex = 0;
    std::vector<StepKind> m_steps;
    HDRCalibrationValues m_saved;
    int m_shot = 0;
    int m_previousShot = 0;
    int m_shotCounter = 0;
    int m_sequenceStep = 0;
    double m_shotStart = 0.0;
    float m_blend = 1.0f;
    RepeatKey m_decrease;
    RepeatKey m_increase;
    Controls m_previous;
    bool m_primed = false;
};
