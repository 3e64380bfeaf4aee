#include "platform/KRErrorReporter.h"

#include "platform/KRPathUtilities.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// The current local time as "Tue Dec 15 19:29:40 2026".
std::string fixedFormLocalTime()
{
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (ctime_r(&now, text))
        text[24] = '\0';   // drops the line end
    return text;
}

std::string userDataFile(const char* name)
{
    const auto base = KRPathUtilities::getDataBaseDirectory();
    if (!base)
        return name;
    return (*base / KRPathUtilities::kProductFolderName / name).string();
}

void createParentFolders(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
}

} // namespace

const char* krSeverityName(KRErrorSeverity severity)
{
    switch (severity) {
    case KRErrorSeverity::Info: return "INFO";
    case KRErrorSeverity::Warning: return "WARNING";
    case KRErrorSeverity::Error: return "ERROR";
    case KRErrorSeverity::Fatal: return "FATAL";
    }
    return "UNKNOWN";
}

KRErrorColor krSeverityColor(KRErrorSeverity severity)
{
    switch (severity) {
    case KRErrorSeverity::Warning: return {1.0f, 1.0f, 0.3f, 1.0f};
    case KRErrorSeverity::Error: return {1.0f, 0.6f, 0.3f, 1.0f};
    case KRErrorSeverity::Fatal: return {1.0f, 0.3f, 0.3f, 1.0f};
    default: return {0.7f, 0.7f, 0.7f, 1.0f};
    }
}

KRErrorEntry::KRErrorEntry(KRErrorSeverity severity, const std::string& category, const std::string& message,
                           const std::string& details)
    : severity(severity), category(category), message(message), details(details),
      time(std::chrono::system_clock::now())
{
}

std::string KRErrorEntry::format() const
{
    std::string text = std::string("[") + krSeverityName(severity) + "] ";
    if (!category.empty())
        text += "[" + category + "] ";
    text += message;
    if (!details.empty())
        text += "\n  Details: " + details;
    return text;
}

KRErrorReporter& KRErrorReporter::instance()
{
    static KRErrorReporter reporter;
    return reporter;
}

void KRErrorReporter::addError(KRErrorSeverity severity, const std::string& category, const std::string& message,
                               const std::string& details)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.emplace_back(severity, category, message, details);
    std::printf("%s\n", m_entries.back().format().c_str());
}

std::vector<KRErrorEntry> KRErrorReporter::entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

bool KRErrorReporter::saveToFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string target = path.empty() ? getDefaultLogPath() : path;
    createParentFolders(target);
    std::ofstream file(target, std::ios::out | std::ios::app);
    if (!file.is_open())
        return false;
    file << "\n=== Error Report: " << fixedFormLocalTime() << "\n";
    file << "Total errors: " << m_entries.size() << "\n\n";
    for (const KRErrorEntry& entry : m_entries)
        file << entry.format() << "\n";
    file << "=== End of Error Report ===\n";
    file.close();
    return !file.fail();   // a failed write or close leaves the stream failed
}

void KRErrorReporter::writeCrashLog()
{
    const std::string path = getCrashLogPath();
    createParentFolders(path);
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open())
        return;
    file << "Tarvok Crash Report\n"
         << "==========================\n"
         << "Time: " << fixedFormLocalTime() << "\nErrors encountered:\n\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const KRErrorEntry& entry : m_entries)
        file << entry.format() << "\n\n";
}

void KRErrorReporter::clearCrashLog()
{
    std::error_code ignored;
    std::filesystem::remove(getCrashLogPath(), ignored);
}

std::string KRErrorReporter::getDefaultLogPath() const
{
    return userDataFile("error_log.txt");
}

std::string KRErrorReporter::getCrashLogPath()
{
    return userDataFile("crash_log.txt");
}
