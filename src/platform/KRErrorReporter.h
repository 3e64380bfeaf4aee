// Collects the errors the program meets while it runs; each is printed at once, and the
// collection can be appended to the error log or written as the crash log.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum class KRErrorSeverity : int32_t { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

// "INFO", "WARNING", "ERROR", "FATAL", or "UNKNOWN" for any other value.
const char* krSeverityName(KRErrorSeverity severity);

struct KRErrorColor {
    float red, green, blue, alpha;
};
// The colour the error list draws a severity in.
KRErrorColor krSeverityColor(KRErrorSeverity severity);

struct KRErrorEntry {
    KRErrorEntry(KRErrorSeverity severity, const std::string& category, const std::string& message,
                 const std::string& details);

    // "[SEVERITY] [category] message", and "\n  Details: details" when there are details.
    std::string format() const;

    KRErrorSeverity severity;
    std::string category;   // the component that failed; may be empty
    std::string message;
    std::string details;    // may be empty; usually an exception's text
    std::chrono::system_clock::time_point time;   // when the entry was made
};

class KRErrorReporter {
public:
    // The process's reporter, created on first use.
    static KRErrorReporter& instance();
    KRErrorReporter() = default;
    KRErrorReporter(const KRErrorReporter&) = delete;
    KRErrorReporter& operator=(const KRErrorReporter&) = delete;

    // Records an error and prints it on standard output.
    void addError(KRErrorSeverity severity, const std::string& category, const std::string& message,
                  const std::string& details = "");
    // A copy of every entry, in the order they were added.
    std::vector<KRErrorEntry> entries() const;

    // Appends a report of every entry to path (empty: the default error log); true only when
    // the file opened and every write and the close succeeded.
    bool saveToFile(const std::string& path = "");
    // Replaces the crash log with the entries; a file that cannot be opened is skipped.
    void writeCrashLog();
    // Removes the crash log; failures are ignored.
    void clearCrashLog();

    // error_log.txt in the user data folder; the relative name "error_log.txt" without a home.
    std::string getDefaultLogPath() const;
    // crash_log.txt in the user data folder; the relative name "crash_log.txt" without a home.
    std::string getCrashLogPath();

private:
    mutable std::mutex m_mutex;
    std::vector<KRErrorEntry> m_entries;
};
