#include "render/KRHDRCalibrationRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include <imgui.h>

#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"
#include "platform/KRGamepad.h"
#include "platform/KRInputFrame.h"
#include "render/KRHDRCalibrationInputHandler.h"

namespace {

constexpr int kKeyRight = 262, kKeyLeft = 263, kKeyTab = 258, kKeyEnter = 257, kKeypadEnter = 335;
constexpr int kKeyLeftShift = 340, kKeyRightShift = 344, kKeyEscape = 256;
constexpr int kPadA = 0, kPadB = 1, kPadLeftBumper = 4, kPadRightBumper = 5, kPadRight = 12, kPadLeft = 14;
constexpr double kRepeatDelay = 0.38, kRepeatInterval = 0.045;
constexpr float kRoomRadiansPerDegree = 3.14159265f / 180.0f;
const ImVec4 kGold(1.0f, 0.84f, 0.0f, 1.0f);
const ImVec4 kBody(0.86f, 0.89f, 0.94f, 1.0f);
const ImVec4 kHint(0.62f, 0.66f, 0.72f, 1.0f);
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing;

bool edge(bool now, bool before) { return now && !before; }

} // namespace

const std::array<KRHDRCalibrationRoom::Step, 5> KRHDRCalibrationRoom::kSteps = {{
    {"Paper White",
     "The camera is showing you lit walls and placards \xE2\x80\x94 the closest thing in here to white paper. Raise this "
     "until they read like paper in a well-lit room: not glowing, not grey. Everything else is set relative to this, so "
     "set it first and set it honestly.",
     "%.0f nits", 80.0f, 300.0f, 1.0f},
    {"Peak Brightness",
     "Now the sky, which is the brightest thing this world has. Set this to what your display can really do: too high "
     "and the bright cloud goes flat and grey, too low and it clips to a solid white with no shape left in it.",
     "%.0f nits", 400.0f, 2000.0f, 10.0f},
    {"Shadow Detail",
     "Now a corner with the light behind you. Raise this until you can just make out shape and texture in the darkest "
     "parts. Any higher and the blacks go milky and the whole image loses its depth.",
     "%.2f", 0.0f, 1.0f, 0.01f},
    {"Field of View",
     "How much of the room is in the frame, top to bottom. Wider shows more and stretches whatever is near the edges; "
     "narrower is closer to a photograph. Scopes and binoculars magnify from here. The shipped setting is 60; above 80 "
     "the next step is what keeps the edges honest.",
     "%.0f\xC2\xB0 vertical", 50.0f, 130.0f, 1.0f},
    {"Panini Projection",
     "Draws a wide view the way a wide-angle painting does rather than a pinhole: the walls stay upright, the stretch "
     "at the edges is traded for a zoom at the centre, and the sides still show the same angle. Raise it until the "
     "pillars at the edge of the frame look as wide as the ones in the middle. At a field of view of 60 it is only a "
     "mild zoom; off leaves the view as it was.",
     "%.2f", 0.0f, 1.0f, 0.05f},
}};

const std::array<KRHDRCalibrationRoom::Shot, 10> KRHDRCalibrationRoom::kShots = {{
    {PaperWhite, 76.5f, 78.0f, 0.96f, 180.0f, -2.0f, 9.0f, "The north wall"},
    {PaperWhite, 76.5f, 70.5f, 0.96f, 180.0f, -4.0f, 8.0f, "Close on the trophies"},
    {PeakBrightness, 76.5f, 74.0f, 0.96f, 200.0f, 34.0f, 9.0f, "Sky and horizon"},
    {PeakBrightness, 76.5f, 84.0f, 1.2f, 180.0f, 10.0f, 9.0f, "Sky over the room"},
    {ShadowDetail, 70.0f, 82.0f, 0.85f, 225.0f, -8.0f, 10.0f, "Shadowed corner"},
    {ShadowDetail, 83.0f, 76.5f, 0.96f, 90.0f, -2.0f, 9.0f, "The east wall"},
    {FieldOfView, 76.5f, 86.0f, 0.96f, 180.0f, 0.0f, 14.0f, "Down the room"},
    {FieldOfView, 70.0f, 82.0f, 0.96f, 225.0f, 0.0f, 10.0f, "Across the corner"},
    {PaniniProjection, 76.5f, 86.0f, 0.96f, 180.0f, 0.0f, 14.0f, "Down the room"},
    {PaniniProjection, 70.0f, 82.0f, 0.96f, 225.0f, 0.0f, 10.0f, "Across the corner"},
}};

bool KRHDRCalibrationRoom::RepeatKey::poll(bool held, double t)
{
    if (!held) {
        down = false;
        return false;
    }
    if (!down) {
        down = true;
        firstPress = lastFire = t;
        return true;
    }
    if (t - firstPress < kRepeatDelay || t - lastFire < kRepeatInterval) return false;
    lastFire = t;
    return true;
}

std::string KRHDRCalibrationRoom::describe(const HDRCalibrationValues& v)
{
    std::ostringstream text;
    text << v.paperWhite << " nits, peak " << v.peak << " nits, shadow detail " << v.shadowDetail << ", fov "
         << v.fieldOfView << ", panini " << v.panini;
    return text.str();
}

void KRHDRCalibrationRoom::begin(const HDRCalibrationValues& values, double time, bool hdrActive)
{
    m_steps = hdrActive ? std::vector<StepKind>{PaperWhite, PeakBrightness, ShadowDetail, FieldOfView, PaniniProjection}
                        : std::vector<StepKind>{FieldOfView, PaniniProjection};
    m_stepIndex = 0;
    m_saved = values;
    m_primed = false;
    m_shotCounter = 0;
    m_sequenceStep = 0;
    m_shot = m_previousShot = firstShotOfStep();
    m_shotStart = time;
    m_blend = 1.0f;
    std::cout << "[HDRCalibration] Room calibration started (paper white " << describe(values)
              << (hdrActive ? ", HDR and view steps" : ", view steps only") << ")\n";
}

KRHDRCalibrationRoom::StepKind KRHDRCalibrationRoom::currentStep() const
{
    if (m_steps.empty()) return FieldOfView;
    return m_steps[std::size_t(std::clamp(m_stepIndex, 0, int(m_steps.size()) - 1))];
}

bool KRHDRCalibrationRoom::currentStepIsHdr() const { return !m_steps.empty() && currentStep() < FieldOfView; }

const char* KRHDRCalibrationRoom::currentShotName() const { return kShots[std::size_t(std::clamp(m_shot, 0, 9))].name; }

int KRHDRCalibrationRoom::firstShotOfStep() const
{
    if (m_steps.empty()) return 6;
    return int(currentStep()) * 2;
}

float& KRHDRCalibrationRoom::valueForStep(HDRCalibrationValues& values) const
{
    switch (currentStep()) {
    case PaperWhite: return values.paperWhite;
    case PeakBrightness: return values.peak;
    case ShadowDetail: return values.shadowDetail;
    case PaniniProjection: return values.panini;
    case FieldOfView: break;
    }
    return values.fieldOfView;
}

float KRHDRCalibrationRoom::valueOfStep(const HDRCalibrationValues& values) const
{
    HDRCalibrationValues copy = values;
    return valueForStep(copy);
}

void KRHDRCalibrationRoom::rangeForStep(float& minimum, float& maximum, float& increment) const
{
    const Step& step = kSteps[std::size_t(currentStep())];
    minimum = step.minimum;
    maximum = step.maximum;
    increment = step.increment;
}

KRHDRCalibrationRoom::Controls KRHDRCalibrationRoom::read(const KRInputFrame& frame, bool captured)
{
    const auto key = [&](int code) { return !captured && frame.keyDown(code); };
    const auto pad = [&](int button) { return !captured && KRGamepad::ButtonDown(button); };
    Controls c;
    c.decrease = key(kKeyLeft) || pad(kPadLeft);
    c.increase = key(kKeyRight) || pad(kPadRight);
    c.tab = key(kKeyTab);
    c.enter = key(kKeyEnter) || key(kKeypadEnter);
    c.shift = key(kKeyLeftShift) || key(kKeyRightShift);
    c.escape = frame.keyDown(kKeyEscape);
    c.rightBumper = pad(kPadRightBumper);
    c.leftBumper = pad(kPadLeftBumper);
    c.a = pad(kPadA);
    c.b = KRGamepad::ButtonDown(kPadB);
    return c;
}

void KRHDRCalibrationRoom::remember(const Controls& controls) { m_previous = controls; }

KRHDRCalibrationRoom::Result KRHDRCalibrationRoom::update(const KRInputFrame& frame, HDRCalibrationValues& values,
                                                           bool keyboardCaptured)
{
    const double t = krClockSeconds();
    const Controls now = read(frame, keyboardCaptured);
    if (!m_primed) {
        m_decrease.poll(now.decrease, t);
        m_increase.poll(now.increase, t);
        remember(now);
        m_primed = true;
        draw(values);
        return Calibrating;
    }
    float minimum = 0.0f, maximum = 0.0f, increment = 0.0f;
    rangeForStep(minimum, maximum, increment);
    float& field = valueForStep(values);
    if (m_decrease.poll(now.decrease, t)) field = std::max(field - increment, minimum);
    if (m_increase.poll(now.increase, t)) field = std::min(field + increment, maximum);

    const bool tab = edge(now.tab, m_previous.tab);
    const bool next = (tab && !now.shift) || edge(now.rightBumper, m_previous.rightBumper);
    const bool back = (tab && now.shift) || edge(now.leftBumper, m_previous.leftBumper);
    if (next) m_stepIndex = std::min(m_stepIndex + 1, std::max(int(m_steps.size()) - 1, 0));
    if (back) m_stepIndex = std::max(m_stepIndex - 1, 0);
    const bool keep = edge(now.enter, m_previous.enter) || edge(now.a, m_previous.a);
    const bool discard = edge(now.escape, m_previous.escape) || edge(now.b, m_previous.b);
    remember(now);
    draw(values);
    if (discard) {
        std::cout << "[HDRCalibration] Cancelled \xE2\x80\x94 restoring paper white " << describe(m_saved) << "\n";
        return Discarded;
    }
    if (keep) {
        std::cout << "[HDRCalibration] Accepted \xE2\x80\x94 paper white " << describe(values) << "\n";
        return Kept;
    }
    return Calibrating;
}

void KRHDRCalibrationRoom::cutTo(int shotIndex, double t)
{
    m_previousShot = m_shot;
    m_shot = std::clamp(shotIndex, 0, 9);
    m_shotStart = t;
    m_blend = 0.0f;
}

void KRHDRCalibrationRoom::advanceSequence(double t)
{
    if (m_stepIndex != m_sequenceStep) {
        m_shotCounter = 0;
        m_sequenceStep = m_stepIndex;
        m_previousShot = m_shot;
        m_shot = firstShotOfStep();
        m_shotStart = t;
    }
    const float e = std::clamp(float((t - m_shotStart) / kMoveSeconds), 0.0f, 1.0f);
    m_blend = e * e * (3.0f - 2.0f * e);
    if (t - m_shotStart >= double(kShots[std::size_t(m_shot)].hold + kMoveSeconds)) {
        m_shotCounter = (m_shotCounter + 1) % 2;
        cutTo(firstShotOfStep() + m_shotCounter, t);
    }
}

float KRHDRCalibrationRoom::shortestTurn(float fromYaw, float toYaw)
{
    return std::fmod(toYaw - fromYaw + 540.0f, 360.0f) - 180.0f;
}

bool KRHDRCalibrationRoom::updateCamera(double t, const V2MapFile* map, KRHDRCalibrationInputHandler* handler,
                                        Pose& pose)
{
    if (!map) return false;
    advanceSequence(t);
    const float tile = map->getTileLength();
    const auto placeOf = [&](const Shot& shot) {
        const float ground = map->getPlaceGroundHeight(int(shot.tileX), int(shot.tileY));
        return glm::vec3(tile * shot.tileX, ground + shot.height * tile, tile * shot.tileY);
    };
    const Shot& from = kShots[std::size_t(m_previousShot)];
    const Shot& to = kShots[std::size_t(m_shot)];
    pose.position = placeOf(from) + m_blend * (placeOf(to) - placeOf(from));
    if (handler && m_blend < 1.0f) {
        handler->yaw *= 0.9f;
        handler->pitch *= 0.9f;
    }
    const float lookYaw = handler ? handler->yaw : 0.0f, lookPitch = handler ? handler->pitch : 0.0f;
    const float yaw = (from.yaw + m_blend * shortestTurn(from.yaw, to.yaw) + lookYaw) * kRoomRadiansPerDegree;
    const float pitch = std::clamp(from.pitch + m_blend * (to.pitch - from.pitch) + lookPitch, -85.0f, 87.0f) * kRoomRadiansPerDegree;
    pose.direction = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    return true;
}

void KRHDRCalibrationRoom::draw(const HDRCalibrationValues& values) const
{
    if (!ImGui::GetCurrentContext()) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    renderTitle(display.x);
    renderControls(display.x, display.y, values);
}

void KRHDRCalibrationRoom::renderTitle(float width) const
{
    const Step& step = kSteps[std::size_t(currentStep())];
    ImGui::SetNextWindowPos(ImVec2(0.1f * width, 10.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(0.8f * width, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.75f);
    if (ImGui::Begin("##HDRCalibTitle", nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
        char heading[96];
        std::snprintf(heading, sizeof(heading), "Step %d/%d: %s", m_stepIndex + 1, stepCount(), step.title);
        ImGui::SetWindowFontScale(1.4f);
        ImGui::TextColored(kGold, "%s", heading);
        ImGui::SetWindowFontScale(1.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, kBody);
        ImGui::TextWrapped("%s", step.description);
        ImGui::PopStyleColor();
        ImGui::TextColored(kHint, "Now showing: %s", currentShotName());
    }
    ImGui::End();
}

void KRHDRCalibrationRoom::renderControls(float width, float height, const HDRCalibrationValues& values) const
{
    const Step& step = kSteps[std::size_t(currentStep())];
    const float h = note.empty() ? 96.0f : 118.0f;
    ImGui::SetNextWindowPos(ImVec2(0.1f * width, height - h - 10.0f));
    ImGui::SetNextWindowSize(ImVec2(0.8f * width, h));
    ImGui::SetNextWindowBgAlpha(0.75f);
    if (ImGui::Begin("##HDRCalibControls", nullptr, kPanelFlags)) {
        const float value = valueOfStep(values);
        char shown[64];
        std::snprintf(shown, sizeof(shown), step.format, double(value));
        ImGui::TextColored(kGold, "%s:  %s", step.title, shown);
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, kGold);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.5f));
        ImGui::ProgressBar(std::clamp((value - step.minimum) / (step.maximum - step.minimum), 0.0f, 1.0f),
                           ImVec2(0.5f * width, 0.0f), "");
        ImGui::PopStyleColor(2);
        if (!note.empty()) ImGui::TextColored(kHint, "%s", note.c_str());
        ImGui::TextColored(kHint, "%s",
                           KRGamepad::IsActiveDevice()
                               ? "D-PAD LEFT / RIGHT  adjust      RB  next step      LB  back      RIGHT STICK  look "
                                 "around      A  keep      B  discard"
                               : "LEFT / RIGHT  adjust      TAB  next step      SHIFT+TAB  back      MOUSE  look "
                                 "around      ENTER  keep      ESC  discard");
    }
    ImGui::End();
}
