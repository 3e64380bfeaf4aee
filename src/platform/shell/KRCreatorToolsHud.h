// Two panels for people building content in a session: a picker from which the hunter takes
// control of a creature of the spawn list (or goes back to being the hunter), and a tuner of the
// driven creature's swim height that saves the value per creature. The overlay changes no game
// state itself: it asks the entry point through the callbacks, or writes the driven creature's
// swim offset. Main thread, inside the ImGui frame.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class KRDinoPlayerAvatar;
class KRLocalPlayerController;
class KRPossessRoster;

class KRCreatorToolsHud {
public:
    struct Dependencies {
        const KRPossessRoster* roster = nullptr;
        std::function<KRLocalPlayerController*()> localPlayer;
        std::function<void(int)> becomeCreature;
        std::function<void()> backToHunter;
        std::function<std::optional<std::string>()> blockedReason;   // why no creature may be chosen now
    };

    // The picker's main button: its label and whether it can be pressed.
    struct MainButton {
        std::string label;
        bool enabled = false;
    };

    explicit KRCreatorToolsHud(Dependencies dependencies);

    void openPicker(std::int32_t index);
    void toggleSwimTuner();
    // The swim tuner, then the picker.
    void render();

    bool pickerOpen() const { return m_pickerOpen; }
    bool swimTunerOpen() const { return m_swimTunerOpen; }
    std::int32_t selectedIndex() const { return m_selectedIndex; }
    const std::string& statusMessage() const { return m_statusMessage; }
    float initialSwimOffset() const { return m_initialSwimOffset; }
    MainButton mainButton(const std::optional<std::string>& reason) const;
    // "scale %.3f", with the authored scale and the ratio when they differ by more than 0.0001.
    static std::string scaleLine(float scale, float authoredScale);

private:
    KRDinoPlayerAvatar* drivenCreature() const;
    void renderPicker();
    void renderPickerList(const std::optional<std::string>& reason, bool driving);
    void renderPickerButtons(const std::optional<std::string>& reason, bool driving);
    void choose(std::int32_t index);
    void renderSwimTuner(KRDinoPlayerAvatar& avatar);
    void captureInitialOffset(const KRDinoPlayerAvatar& avatar);
    void renderWaterState(const KRDinoPlayerAvatar& avatar) const;
    void renderTunerButtons(KRDinoPlayerAvatar& avatar);

    Dependencies m_dependencies;
    bool m_pickerOpen = false;
    std::int32_t m_selectedIndex = -1;
    std::array<char, 128> m_filter{};
    bool m_swimTunerOpen = false;
    float m_initialSwimOffset = 0.0f;
    bool m_swimCaptured = false;
    std::string m_statusMessage;
    std::string m_tunedCreatureName;
};
