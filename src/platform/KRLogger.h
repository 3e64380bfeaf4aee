// The process-wide logger: four optional log files (console, errors, startup, network) named by
// the configuration's log section, and four detail switches. A statement on a channel whose
// file is not open goes to standard output.
#pragma once
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

// Which extra trace lines are written; all off unless the log section's detail object turns them on.
struct KRLogDetail {
    bool shots = false;     // shot traces
    bool hits = false;      // creature hits by projectiles
    bool packets = false;   // session packet traces
    bool assets = false;    // asset preparation lines
};

// Which of the four log files a statement targets.
enum class KRLogChannel { Console, Errors, Startup, Network };

class KRLogger;

// One log statement: holds the logger's lock from its start to its end, so statements never
// interleave within a file, and flushes its target when it ends. Build one per line.
class LogStream {
public:
    LogStream(KRLogger& logger, KRLogChannel channel);
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    template <typename T>
    LogStream& operator<<(const T& value)
    {
        *m_target << value;
        return *this;
    }
    LogStream& operator<<(std::ostream& (*manipulator)(std::ostream&));

private:
    KRLogger& m_logger;
    bool m_holdsLock = false;
    std::ostream* m_target;
};

class KRLogger {
public:
    static constexpr int kChannelCount = 4;

    // The process's logger, created on first use: nothing open, not configured, all switches off.
    static KRLogger& instance();
    KRLogger() = default;
    KRLogger(const KRLogger&) = delete;
    KRLogger& operator=(const KRLogger&) = delete;

    // Opens (appending) each channel whose path is not empty, in place of what it had.
    void configure(const std::string& console, const std::string& errors, const std::string& startup,
                   const std::string& network, const KRLogDetail& detail);
    void flush();
    // Flushes and closes every file; later statements go to standard output.
    void shutdown();

    // Opens a statement on a channel: logger.stream(KRLogChannel::Network) << "..." << '\n';
    LogStream stream(KRLogChannel channel) { return LogStream(*this, channel); }

    bool configured() const { return m_configured; }
    // Read by the components without the lock: written only by configure during start-up.
    const KRLogDetail& detail() const { return m_detail; }

    // The path with a leading "~" replaced by $HOME (unchanged without HOME).
    static std::string expandPath(const std::string& path);
    // Creates every folder on the way to the path's last component (0755); failures are ignored.
    static bool createParentDirectories(const std::string& path);

private:
    friend class LogStream;

    void openChannel(KRLogChannel channel, const std::string& path);
    std::ostream& targetOf(KRLogChannel channel);

    std::mutex m_mutex;
    bool m_configured = false;
    KRLogDetail m_detail;
    std::unique_ptr<std::ofstream> m_files[kChannelCount];
};

// A statement on the console channel of the process-wide logger.
LogStream krConsoleLine();
