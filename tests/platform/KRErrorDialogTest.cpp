#include "platform/KRErrorDialog.h"

#include "platform/KRErrorReporter.h"
#include "FixtureHome.h"
#include "support/StdRegex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// A headless ImGui context that draws the dialog and presses its buttons the way a click does.
class ErrorDialogFixture : public krtest::FixtureHome {
protected:
    void SetUp() override
    {
        FixtureHome::SetUp();
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(m_context); }

    void addError(KRErrorSeverity severity, const std::string& message)
    {
        ::testing::internal::CaptureStdout();
        m_reporter.addError(severity, "Test", message);
        ::testing::internal::GetCapturedStdout();
    }
    // Draws one frame; returns what it printed.
    std::string frame()
    {
        ::testing::internal::CaptureStdout();
        ImGui::NewFrame();
        m_dialog.render();
        ImGui::Render();
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    // Presses a button of a window drawn in the last frame, then draws the frame that sees it.
    std::string press(const char* window, const char* button)
    {
        ImGuiWindow* drawn = ImGui::FindWindowByName(window);
        if (!drawn || !drawn->Active) {
            ADD_FAILURE() << window << " was not drawn";
            return "";
        }
        ImGui::ActivateItem(ImHashStr(button, 0, drawn->ID));
        return frame();
    }
    bool drawn(const char* window)
    {
        ImGuiWindow* found = ImGui::FindWindowByName(window);
        return found && found->Active;
    }

    ImGuiContext* m_context = nullptr;
    KRErrorReporter m_reporter;
    KRErrorDialog m_dialog{m_reporter};
};

const char* const kErrorList = "###ErrorDialog";
const char* const kSimpleError = "###SimpleErrorDialog";
const char* const kCrashNotice = "Previous Session Crashed";

TEST(ErrorDialogCounts, EachCountIncludesTheMoreSevereEntries)
{
    std::vector<KRErrorEntry> entries;
    for (auto severity : {KRErrorSeverity::Fatal, KRErrorSeverity::Error, KRErrorSeverity::Error,
                          KRErrorSeverity::Warning, KRErrorSeverity::Info})
        entries.emplace_back(severity, "", "m", "");
    const auto counts = KRErrorDialog::countBySeverity(entries);
    EXPECT_EQ(counts.fatal, 1u);
    EXPECT_EQ(counts.errors, 3u);
    EXPECT_EQ(counts.warnings, 4u);
}

TEST_F(ErrorDialogFixture, ErrorListWithAFatalEntryOffersNoContinue)
{
    addError(KRErrorSeverity::Fatal, "Could not load map");
    addError(KRErrorSeverity::Error, "Shadows off");
    m_dialog.showErrorDialog("Session Failed", true);
    EXPECT_EQ(m_dialog.kind(), KRErrorDialog::KindErrorList);
    frame();
    EXPECT_TRUE(drawn("Session Failed###ErrorDialog"));

    press(kErrorList, "Continue");
    EXPECT_TRUE(m_dialog.visible());
    EXPECT_EQ(m_dialog.result(), KRErrorDialog::ResultNone);

    const std::string printed = press(kErrorList, "Save Log");
    EXPECT_EQ(printed, "[ErrorDialog] Error log saved to: " + m_reporter.getDefaultLogPath() + "\n");
    EXPECT_TRUE(m_dialog.visible());

    press(kErrorList, "Exit");
    EXPECT_FALSE(m_dialog.visible());
    EXPECT_EQ(m_dialog.result(), KRErrorDialog::ResultExit);
    const std::string log = krtest::readFile(m_reporter.getDefaultLogPath());
    EXPECT_THAT(log, HasSubstr("Total errors: 2\n\n[FATAL] [Test] Could not load map\n[ERROR] [Test] Shadows off\n"));
    std::regex blockEnd("=== End of Error Report ===\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), blockEnd), std::sregex_iterator()), 2)
        << "one block from \"Save Log\", one from \"Exit\"";
}

TEST_F(ErrorDialogFixture, ErrorListContinuesOnlyWhenAllowed)
{
    addError(KRErrorSeverity::Error, "Shadows off");
    for (bool canContinue : {false, true}) {
        m_dialog.showErrorDialog("Problems", canContinue);
        frame();
        press(kErrorList, "Continue");
        EXPECT_EQ(m_dialog.visible(), !canContinue);
        EXPECT_EQ(m_dialog.result(), canContinue ? KRErrorDialog::ResultContinue : KRErrorDialog::ResultNone);
    }
    EXPECT_FALSE(fs::exists(m_reporter.getDefaultLogPath()));   // continuing saves nothing
}

TEST_F(ErrorDialogFixture, SimpleErrorButtonsFollowFatal)
{
    struct Case {
        bool fatal;
        const char* press;
        bool visibleAfter;
        KRErrorDialog::Result result;
    };
    const Case cases[] = {
        {true, "Continue", true, KRErrorDialog::ResultNone},   // a fatal error shows only "Exit"
        {true, "Exit", false, KRErrorDialog::ResultExit},
        {false, "Continue", false, KRErrorDialog::ResultContinue},
        {false, "Exit", false, KRErrorDialog::ResultExit},
    };
    for (const Case& c : cases) {
        m_dialog.showSimpleError("Audio Unavailable", "No sound device could be opened.", c.fatal);
        EXPECT_EQ(m_dialog.canContinue(), !c.fatal);
        frame();
        EXPECT_TRUE(drawn("Audio Unavailable###SimpleErrorDialog"));
        press(kSimpleError, c.press);
        EXPECT_EQ(m_dialog.visible(), c.visibleAfter) << c.fatal << " " << c.press;
        EXPECT_EQ(m_dialog.result(), c.result) << c.fatal << " " << c.press;
    }
    EXPECT_TRUE(fs::exists(m_reporter.getDefaultLogPath()));   // "Exit" saved the error log
}

TEST_F(ErrorDialogFixture, CrashNoticeViewsTheLogAndClearsTheCrashLog)
{
    for (const char* button : {"Continue", "Exit"}) {
        m_reporter.writeCrashLog();
        int viewed = 0;
        m_dialog.setViewLogAction([&viewed] { ++viewed; });
        m_dialog.setKind(KRErrorDialog::KindCrashNotice);
        m_dialog.setCrashLogText(krtest::readFile(m_reporter.getCrashLogPath()));
        m_dialog.setVisible(true);
        frame();

        press(kCrashNotice, "View Log File");
        EXPECT_EQ(viewed, 1);
        EXPECT_EQ(m_dialog.result(), KRErrorDialog::ResultViewLog);
        EXPECT_TRUE(m_dialog.visible());
        EXPECT_TRUE(fs::exists(m_reporter.getCrashLogPath()));

        press(kCrashNotice, button);
        EXPECT_FALSE(m_dialog.visible());
        EXPECT_EQ(m_dialog.result(), std::string(button) == "Exit" ? KRErrorDialog::ResultExit
                                                                   : KRErrorDialog::ResultContinue);
        EXPECT_FALSE(fs::exists(m_reporter.getCrashLogPath()));
    }
}

TEST_F(ErrorDialogFixture, ResetHidesAndEmptiesButKeepsTheChoices)
{
    int viewed = 0;
    m_dialog.setViewLogAction([&viewed] { ++viewed; });
    m_dialog.showSimpleError("Title", "Message", true);
    m_dialog.reset();
    EXPECT_FALSE(m_dialog.visible());
    EXPECT_EQ(m_dialog.kind(), KRErrorDialog::KindNone);
    EXPECT_EQ(m_dialog.title(), "");
    EXPECT_EQ(m_dialog.message(), "");
    EXPECT_TRUE(m_dialog.fatal());
    EXPECT_FALSE(m_dialog.canContinue());

    m_dialog.setKind(KRErrorDialog::KindCrashNotice);   // the action survived the reset
    m_dialog.setVisible(true);
    frame();
    press(kCrashNotice, "View Log File");
    EXPECT_EQ(viewed, 1);

    m_dialog.reset();
    frame();   // nothing raised: nothing drawn
    EXPECT_FALSE(drawn(kCrashNotice));
}

} // namespace
