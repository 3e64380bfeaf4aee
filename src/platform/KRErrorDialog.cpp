#include "platform/KRErrorDialog.h"

#include "platform/KRErrorReporter.h"
#include "platform/KRSystemDialog.h"

#include <cstdio>
#include <filesystem>
#include <imgui.h>

namespace {

constexpr float kListButtonWidth = 100.0f;
constexpr float kNoticeButtonWidth = 120.0f;
const ImVec4 kFatalColor(1.0f, 0.3f, 0.3f, 1.0f);
const ImVec4 kErrorColor(1.0f, 0.6f, 0.3f, 1.0f);
const ImVec4 kWarningColor(1.0f, 1.0f, 0.3f, 1.0f);
const ImVec4 kCategoryColor(0.6f, 0.8f, 1.0f, 1.0f);
const ImVec4 kDetailsColor(0.6f, 0.6f, 0.6f, 1.0f);
const ImVec4 kMissingTextColor(0.7f, 0.7f, 0.7f, 1.0f);
const ImVec4 kCrashHeadlineColor(1.0f, 0.4f, 0.4f, 1.0f);

ImVec4 colorOf(KRErrorSeverity severity)
{
    const KRErrorColor color = krSeverityColor(severity);
    return ImVec4(color.red, color.green, color.blue, color.alpha);
}

void spacedSeparator()
{
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
}

void centreRowOfWidth(float width)
{
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - width) * 0.5f);
}

void centreNextWindow(ImGuiCond condition)
{
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), condition, ImVec2(0.5f, 0.5f));
}

} // namespace

KRErrorDialog::Counts KRErrorDialog::countBySeverity(const std::vector<KRErrorEntry>& entries)
{
    Counts counts;
    for (const KRErrorEntry& entry : entries) {
        counts.fatal += entry.severity > KRErrorSeverity::Error;
        counts.errors += entry.severity > KRErrorSeverity::Warning;
        counts.warnings += entry.severity > KRErrorSeverity::Info;
    }
    return counts;
}

KRErrorDialog& KRErrorDialog::instance()
{
    static KRErrorDialog dialog(KRErrorReporter::instance());
    return dialog;
}

KRErrorDialog::KRErrorDialog(KRErrorReporter& reporter) : m_reporter(reporter)
{
}

void KRErrorDialog::showErrorDialog(const std::string& title, bool canContinue)
{
    m_kind = KindErrorList;
    m_result = ResultNone;
    m_visible = true;
    m_title = title;
    m_canContinue = canContinue;
}

void KRErrorDialog::showSimpleError(const std::string& title, const std::string& message, bool fatal)
{
    m_kind = KindSimpleError;
    m_result = ResultNone;
    m_visible = true;
    m_title = title;
    m_message = message;
    m_fatal = fatal;
    m_canContinue = !fatal;
}

void KRErrorDialog::reset()
{
    m_visible = false;
    m_result = ResultNone;
    m_kind = KindNone;
    m_title.clear();
    m_message.clear();
    m_crashLogText.clear();
}

void KRErrorDialog::render()
{
    if (!m_visible)
        return;
    switch (m_kind) {
    case KindCrashNotice: renderCrashDialog(); break;
    case KindErrorList: renderErrorDialog(); break;
    case KindSimpleError: renderSimpleErrorDialog(); break;
    case KindNone: break;
    }
}

void KRErrorDialog::close(Result result)
{
    m_result = result;
    m_visible = false;
}

void KRErrorDialog::saveErrorLogAndClose()
{
    m_reporter.saveToFile();
    close(ResultExit);
}

void KRErrorDialog::renderErrorDialog()
{
    ImGui::SetNextWindowSize(ImVec2(650, 450), ImGuiCond_FirstUseEver);
    centreNextWindow(ImGuiCond_FirstUseEver);
    const std::string windowName = m_title + "###ErrorDialog";
    if (ImGui::Begin(windowName.c_str(), nullptr, ImGuiWindowFlags_NoCollapse)) {
        const std::vector<KRErrorEntry> entries = m_reporter.entries();
        const Counts counts = countBySeverity(entries);
        if (counts.fatal)
            ImGui::TextColored(kFatalColor, "Fatal Errors: %zu", counts.fatal);
        if (counts.errors)
            ImGui::TextColored(kErrorColor, "Errors: %zu", counts.errors);
        if (counts.warnings)
            ImGui::TextColored(kWarningColor, "Warnings: %zu", counts.warnings);
        spacedSeparator();

        ImGui::BeginChild("ErrorListScroll", ImVec2(0, -50), true);
        for (const KRErrorEntry& entry : entries) {
            ImGui::TextColored(colorOf(entry.severity), "[%s]", krSeverityName(entry.severity));
            if (!entry.category.empty()) {
                ImGui::SameLine();
                ImGui::TextColored(kCategoryColor, "[%s]", entry.category.c_str());
            }
            ImGui::SameLine();
            ImGui::TextWrapped("%s", entry.message.c_str());
            if (!entry.details.empty()) {
                ImGui::Indent();
                ImGui::TextColored(kDetailsColor, "Details: %s", entry.details.c_str());
                ImGui::Unindent();
            }
            ImGui::Spacing();
        }
        ImGui::EndChild();

        if (counts.fatal == 0 && m_canContinue) {
            if (ImGui::Button("Continue", ImVec2(kListButtonWidth, 0)))
                close(ResultContinue);
            ImGui::SameLine();
        }
        if (ImGui::Button("Save Log", ImVec2(kListButtonWidth, 0)) && m_reporter.saveToFile())
            std::printf("[ErrorDialog] Error log saved to: %s\n", m_reporter.getDefaultLogPath().c_str());
        ImGui::SameLine();
        if (ImGui::Button("Exit", ImVec2(kListButtonWidth, 0)))
            saveErrorLogAndClose();
    }
    ImGui::End();
}

void KRErrorDialog::renderSimpleErrorDialog()
{
    ImGui::SetNextWindowSize(ImVec2(500, 200), ImGuiCond_FirstUseEver);
    centreNextWindow(ImGuiCond_FirstUseEver);
    const std::string windowName = m_title + "###SimpleErrorDialog";
    if (ImGui::Begin(windowName.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize)) {
        if (m_fatal)
            ImGui::TextColored(kFatalColor, "FATAL ERROR");
        else
            ImGui::TextColored(kErrorColor, "Error");
        spacedSeparator();
        ImGui::TextWrapped("%s", m_message.c_str());
        spacedSeparator();

        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        centreRowOfWidth(m_canContinue ? 2 * kListButtonWidth + spacing : kListButtonWidth);
        if (m_canContinue) {
            if (ImGui::Button("Continue", ImVec2(kListButtonWidth, 0)))
                close(ResultContinue);
            ImGui::SameLine();
        }
        if (ImGui::Button("Exit", ImVec2(kListButtonWidth, 0)))
            saveErrorLogAndClose();
    }
    ImGui::End();
}

void KRErrorDialog::renderCrashDialog()
{
    ImGui::SetNextWindowSize(ImVec2(600, 400), ImGuiCond_Always);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
    if (ImGui::Begin("Previous Session Crashed", nullptr, flags)) {
        ImGui::TextColored(kCrashHeadlineColor, "The previous session did not exit cleanly.");
        ImGui::Spacing();
        ImGui::TextWrapped("This may have been caused by a crash or unexpected termination. "
                           "The crash log below may help identify the issue.");
        spacedSeparator();
        ImGui::Text("Crash Log:");
        ImGui::BeginChild("CrashLogScroll", ImVec2(0, 200), true, ImGuiWindowFlags_HorizontalScrollbar);
        if (m_crashLogText.empty())
            ImGui::TextColored(kMissingTextColor, "(No crash log content available)");
        else
            ImGui::TextUnformatted(m_crashLogText.c_str(), m_crashLogText.c_str() + m_crashLogText.size());
        ImGui::EndChild();
        spacedSeparator();

        centreRowOfWidth(3 * kNoticeButtonWidth + 2 * ImGui::GetStyle().ItemSpacing.x);
        if (ImGui::Button("Continue", ImVec2(kNoticeButtonWidth, 0))) {
            m_reporter.clearCrashLog();
            close(ResultContinue);
        }
        ImGui::SameLine();
        if (ImGui::Button("View Log File", ImVec2(kNoticeButtonWidth, 0))) {
            if (m_viewLogAction)
                m_viewLogAction();
            else
                KRSystemDialog::revealInFileManager(
                    std::filesystem::path(m_reporter.getDefaultLogPath()).parent_path());
            m_result = ResultViewLog;
        }
        ImGui::SameLine();
        if (ImGui::Button("Exit", ImVec2(kNoticeButtonWidth, 0))) {
            m_reporter.clearCrashLog();
            close(ResultExit);
        }
    }
    ImGui::End();
}
