// The HDR calibration room with a scripted clock and hand-made input frames: steps and their
// ranges, the key repeat, edges, keep and discard, the camera's shot sequence and shortest turn;
// the look handler's clamps; and the display report.
#include "render/KRHDRCalibrationRoom.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "config/core/KRInputConfig.h"
#include "platform/KRInputFrame.h"
#include "render/KRDisplayHDR.h"
#include "render/KRHDRCalibrationInputHandler.h"
#include "support/ScriptedClock.h"

namespace hdr_calibration_room_test {

constexpr int kRight = 262, kLeft = 263, kTab = 258, kEnter = 257, kShift = 340, kEscape = 256;

KRInputFrame holding(std::initializer_list<int> keys)
{
    KRInputFrame frame;
    for (const int key : keys) frame.setKey(key);
    return frame;
}

// A headless ImGui frame around each room update.
class CalibrationRoom : public testing::Test {
protected:
    void SetUp() override
    {
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(m_context); }

    KRHDRCalibrationRoom::Result step(double t, std::initializer_list<int> keys, bool captured = false)
    {
        clock.set(t);
        ImGui::NewFrame();
        const auto result = room.update(holding(keys), values, captured);
        ImGui::Render();
        return result;
    }

    void open(bool hdr, double t = 0.0)
    {
        testing::internal::CaptureStdout();
        room.begin(values, t, hdr);
        log = testing::internal::GetCapturedStdout();
        step(t, {}); // primes
    }

    krtest::ScriptedClock clock;
    KRHDRCalibrationRoom room;
    HDRCalibrationValues values;
    std::string log;

private:
    ImGuiContext* m_context = nullptr;
};

TEST_F(CalibrationRoom, WithoutHdrOnlyTheViewStepsRunFromDownTheRoom)
{
    open(false);
    EXPECT_EQ(log, "[HDRCalibration] Room calibration started (paper white 200 nits, peak 1000 nits, shadow detail "
                   "0.5, fov 60, panini 0, view steps only)\n");
    EXPECT_EQ(room.stepCount(), 2);
    EXPECT_EQ(room.currentStep(), KRHDRCalibrationRoom::FieldOfView);
    EXPECT_FALSE(room.currentStepIsHdr());
    EXPECT_STREQ(room.currentShotName(), "Down the room");
    ASSERT_NE(ImGui::FindWindowByName("##HDRCalibTitle"), nullptr);
    ASSERT_NE(ImGui::FindWindowByName("##HDRCalibControls"), nullptr);
}

TEST_F(CalibrationRoom, AHeldKeyFiresAtOnceThenRepeatsAfterItsDelayWithinTheRange)
{
    values.paperWhite = 295.0f;
    open(true);
    const std::pair<double, float> holds[] = {{1.0, 296}, {1.2, 296}, {1.39, 297}, {1.42, 297}, {1.44, 298},
                                              {1.49, 299}, {1.54, 300}, {1.59, 300}};
    for (const auto& [t, expected] : holds) {
        step(t, {kRight});
        EXPECT_EQ(values.paperWhite, expected) << "at " << t;
    }
    step(2.0, {});
    step(2.1, {kTab});
    step(2.2, {kTab});
    EXPECT_EQ(room.currentStep(), KRHDRCalibrationRoom::PeakBrightness) << "a held Tab moves once";
    step(2.3, {});
    step(2.4, {kTab});
    step(2.5, {});
    EXPECT_EQ(room.currentStep(), KRHDRCalibrationRoom::ShadowDetail);
    values.shadowDetail = 0.005f;
    step(2.6, {kLeft});
    EXPECT_EQ(values.shadowDetail, 0.0f) << "clamped, never negative";
}

TEST_F(CalibrationRoom, NavigationStopsAtBothEndsAndAKeyHeldAtOpeningWaits)
{
    testing::internal::CaptureStdout();
    room.begin(values, 0.0, false);
    step(0.0, {kRight, kTab});
    step(0.1, {kRight, kTab});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(values.fieldOfView, 60.0f) << "held from the menu: no adjustment yet";
    EXPECT_EQ(room.stepIndex(), 0) << "nor a step";
    step(0.2, {});
    step(0.3, {kShift, kTab});
    EXPECT_EQ(room.stepIndex(), 0) << "back on the first step stays";
    step(0.4, {});
    step(0.5, {kTab});
    step(0.6, {});
    step(0.7, {kTab});
    EXPECT_EQ(room.stepIndex(), 1) << "next on the last step stays";
}

TEST_F(CalibrationRoom, KeepAndDiscardFollowTheirEdgesAndDiscardWins)
{
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
        bool captured;
        KRHDRCalibrationRoom::Result result;
    };
    const Case cases[] = {
        {"Enter keeps", {kEnter}, false, KRHDRCalibrationRoom::Kept},
        {"Escape discards", {kEscape}, false, KRHDRCalibrationRoom::Discarded},
        {"Escape discards while the chat line has the keyboard", {kEscape}, true, KRHDRCalibrationRoom::Discarded},
        {"Enter while the chat line has the keyboard does nothing", {kEnter}, true, KRHDRCalibrationRoom::Calibrating},
        {"Enter and Escape in one frame discard", {kEnter, kEscape}, false, KRHDRCalibrationRoom::Discarded},
    };
    for (const Case& c : cases) {
        open(true);
        values.peak = 1500.0f;
        testing::internal::CaptureStdout();
        EXPECT_EQ(step(1.0, c.keys, c.captured), c.result) << c.what;
        const std::string said = testing::internal::GetCapturedStdout();
        if (c.result == KRHDRCalibrationRoom::Discarded) {
            EXPECT_NE(said.find("Cancelled \xE2\x80\x94 restoring paper white 200 nits, peak 1000 nits"), std::string::npos)
                << said;
        }
        if (c.result == KRHDRCalibrationRoom::Kept) {
            EXPECT_NE(said.find("Accepted \xE2\x80\x94 paper white 200 nits, peak 1500 nits"), std::string::npos) << said;
        }
        values = HDRCalibrationValues{};
    }
}

TEST_F(CalibrationRoom, TheCameraMovesInHoldsAndAlternatesTheStepsViews)
{
    open(false, 10.0);
    EXPECT_EQ(room.shot(), 6);
    room.advanceSequence(10.0 + 1.1);
    EXPECT_FLOAT_EQ(room.blend(), 0.5f) << "half way through the move";
    room.advanceSequence(10.0 + 2.2 + 14.0 + 0.01);
    EXPECT_EQ(room.shot(), 7) << "after the move and the hold";
    EXPECT_EQ(room.blend(), 0.0f);
    room.advanceSequence(10.0 + 16.21 + 2.2 + 10.0 + 0.01);
    EXPECT_EQ(room.shot(), 6);
    step(40.0, {kTab});
    room.advanceSequence(40.0);
    EXPECT_EQ(room.shot(), 8) << "a new step starts at its first view";

    EXPECT_FLOAT_EQ(KRHDRCalibrationRoom::shortestTurn(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(KRHDRCalibrationRoom::shortestTurn(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(KRHDRCalibrationRoom::shortestTurn(180.0f, 225.0f), 45.0f);
    KRHDRCalibrationRoom::Pose pose;
    EXPECT_FALSE(room.updateCamera(41.0, nullptr, nullptr, pose)) << "no map: the camera is left alone";
}

TEST(CalibrationLook, PointerAndStickTurnWithinTheirLimits)
{
    struct Case {
        const char* what;
        float sensitivity;
        bool invert;
        double dx, dy;
        float yaw, pitch;
    };
    const Case cases[] = {
        {"plain", 1.0f, false, 100.0, 50.0, -10.0f, -5.0f},
        {"inverted", 1.0f, true, 100.0, 50.0, -10.0f, 5.0f},
        {"sensitive", 2.0f, false, -100.0, -50.0, 20.0f, 10.0f},
        {"clamped", 1.0f, false, -1000.0, -1000.0, 75.0f, 55.0f},
    };
    for (const Case& c : cases) {
        KRInputConfig config;
        config.mouseSensitivity = c.sensitivity;
        config.invertMouseY = c.invert;
        KRHDRCalibrationInputHandler handler;
        handler.config = &config;
        handler.ProcessMouseLook(c.dx, c.dy);
        EXPECT_FLOAT_EQ(handler.yaw, c.yaw) << c.what;
        EXPECT_FLOAT_EQ(handler.pitch, c.pitch) << c.what;
    }
    KRHDRCalibrationInputHandler still;
    still.ProcessGamepadLook(1.0f);
    EXPECT_EQ(still.yaw, 0.0f) << "no pad, no turn";
}

TEST(DisplayHDR, HeadroomAbove105IsEdrAndTheRestIsSdr)
{
    const KRDisplayHDRInfo sdr = KRDisplayHDR::reportFor("DP-1", 1.0f, 1.05f);
    EXPECT_FALSE(sdr.hdrCapable);
    EXPECT_EQ(sdr.summary, "display reports no EDR headroom; treating it as SDR");
    EXPECT_EQ(sdr.displayName, "DP-1");
    const KRDisplayHDRInfo edr = KRDisplayHDR::reportFor("DP-1", 1.2f, 2.5f);
    EXPECT_TRUE(edr.hdrCapable);
    EXPECT_EQ(edr.summary, "display supports EDR (headroom now 1.200000x white, up to 2.500000x)");
    EXPECT_EQ(KRDisplayHDR::reportFor("", 0.5f, 0.5f).headroom, 1.0f) << "never below 1";
    const KRDisplayHDRInfo here = KRDisplayHDR::queryPrimaryDisplay();
    EXPECT_FALSE(here.hdrCapable) << "this platform reports SDR";
    EXPECT_EQ(here.headroom, 1.0f);
}

} // namespace hdr_calibration_room_test
