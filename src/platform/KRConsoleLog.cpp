#include "platform/KRConsoleLog.h"

#include "platform/KRPathUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::filesystem::path consoleLogPath()
{
    const char* configured = std::getenv("KR_CONSOLE_LOG");
    if (configured && *configured)
        return configured;
    return KRPathUtilities::getConsoleLogPath();
}

bool unbufferedRequested()
{
    const char* value = std::getenv("KR_LOG_UNBUFFERED");
    return value && value[0] != '\0' && value[0] != '0';
}

// Points standard output and standard error at one descriptor of the freshly truncated log,
// opened for appending: both streams share its end, so neither overwrites the other's lines.
bool sendOutputTo(const std::filesystem::path& logPath)
{
    const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (fd < 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    return true;
}

void printBanner(const std::filesystem::path& previousLog)
{
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::printf("=== Tarvok session start %s ===\n", stamp);
    std::printf("Previous session log: %s\n", previousLog.c_str());
}

} // namespace

std::filesystem::path KRConsoleLog::previousLogPath(const std::filesystem::path& logPath)
{
    return std::filesystem::path(logPath).replace_extension(".prev.log");
}

void KRConsoleLog::redirectToUserLog()
{
    const std::filesystem::path logPath = consoleLogPath();
    std::error_code ignored;
    std::filesystem::create_directories(logPath.parent_path(), ignored);
    const std::filesystem::path previousLog = previousLogPath(logPath);
    if (std::filesystem::exists(std::filesystem::symlink_status(logPath, ignored)))
        std::filesystem::rename(logPath, previousLog, ignored);

    if (!sendOutputTo(logPath))
        return;
    if (unbufferedRequested())
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    printBanner(previousLog);
}

void KRConsoleLog::keepOnConsole()
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}
