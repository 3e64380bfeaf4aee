// Three Dear ImGui dialogs that turn failures into something a player can read: the list of
// recorded errors, a simple error message and the notice that the previous session crashed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KRErrorReporter;
struct KRErrorEntry;

class KRErrorDialog {
public:
    // What the player chose.
    enum Result : int32_t { ResultNone = 0, ResultContinue = 1, ResultExit = 2, ResultViewLog = 3 };
    // Which dialog render draws.
    enum Kind : int32_t { KindNone = 0, KindCrashNotice = 1, KindErrorList = 2, KindSimpleError = 3 };

    // The error list's header counts; each includes the more severe entries.
    struct Counts {
        size_t fatal = 0;      // above Error
        size_t errors = 0;     // above Warning
        size_t warnings = 0;   // above Info
    };
    static Counts countBySeverity(const std::vector<KRErrorEntry>& entries);

    // The process's dialog, drawing the process's error reporter.
    static KRErrorDialog& instance();
    explicit KRErrorDialog(KRErrorReporter& reporter);
    KRErrorDialog(const KRErrorDialog&) = delete;
    KRErrorDialog& operator=(const KRErrorDialog&) = delete;

    // Raises the list of recorded errors.
    void showErrorDialog(const std::string& title, bool canContinue);
    // Raises a single message; a fatal one offers only "Exit".
    void showSimpleError(const std::string& title, const std::string& message, bool fatal);
    // Hides the dialog and empties its texts; can-continue, fatal and the view-log action stay.
    void reset();
    // Draws the raised dialog; call between the start and the end of an ImGui frame.
    void render();

    // The crash notice is raised by setting these directly.
    void setKind(Kind kind) { m_kind = kind; }
    void setVisible(bool visible) { m_visible = visible; }
    void setCrashLogText(const std::string& text) { m_crashLogText = text; }
    // What "View Log File" does; without one it reveals the error log's folder.
    void setViewLogAction(std::function<void()> action) { m_viewLogAction = std::move(action); }

    bool visible() const { return m_visible; }
    Result result() const { return m_result; }
    Kind kind() const { return m_kind; }
    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    bool canContinue() const { return m_canContinue; }
    bool fatal() const { return m_fatal; }

private:
    void renderCrashDialog();
    void renderErrorDialog();
    void renderSimpleErrorDialog();
    void close(Result result);
    void saveErrorLogAndClose();

    KRErrorReporter& m_reporter;
    bool m_visible = false;
    Result m_result = ResultNone;
    Kind m_kind = KindNone;
    std::string m_title;
    std::string m_message;
    std::string m_crashLogText;
    bool m_canContinue = false;
    bool m_fatal = false;
    std::function<void()> m_viewLogAction;
};
