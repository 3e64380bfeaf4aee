#include "platform/KRSystemDialog.h"

#include "platform/KRPathUtilities.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr size_t kDetailsShownToPlayer = 600;

// The path in double quotes, inner double quotes and backslashes escaped.
std::string quoted(const fs::path& path)
{
    std::string text = "\"";
    for (char c : path.string()) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

// Runs program with one argument and waits for it; its exit status, -1 when it did not exit normally.
int runAndWait(const std::string& program, const std::string& argument)
{
    std::string programText = program;
    std::string argumentText = argument;
    char* argv[] = {programText.data(), argumentText.data(), nullptr};
    std::fflush(stdout);
    pid_t child = 0;
    const int error = posix_spawnp(&child, programText.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        std::printf("[SystemDialog] Could not start %s: %s\n", program.c_str(), std::strerror(error));
        std::fflush(stdout);
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void appendToStartupLog(const std::string& lines)
{
    std::error_code error;
    fs::create_directories(KRPathUtilities::getUserDataDirectory(), error);
    std::ofstream log(KRPathUtilities::getStartupLogPath(), std::ios::app | std::ios::binary);
    if (log) {
        log << lines;
    }
}

} // namespace

bool KRSystemDialog::revealInFileManager(const fs::path& folder, const std::string& opener)
{
    std::error_code createError;
    fs::create_directories(folder, createError);
    std::error_code queryError;
    if (fs::exists(folder, queryError)) {
        return runAndWait(opener, folder.string()) == 0;
    }
    const std::error_code& reason = createError ? createError : queryError;
    std::printf("[SystemDialog] Cannot reveal %s: %s\n", quoted(folder).c_str(),
                reason ? reason.message().c_str() : std::strerror(ENOENT));
    std::fflush(stdout);
    return false;
}

void KRSystemDialog::showErrorDialog(const std::string& title, const std::string& message)
{
    std::printf("[%s] %s\n", title.c_str(), message.c_str());
    std::fflush(stdout);
}

void KRSystemDialog::reportShaderFailure(const std::string& shaderName, const std::string& details)
{
    static std::atomic<bool> s_dialogShown{false};
    const std::string lines = "FATAL: Shader failure: " + shaderName + "\n" + details + "\n";
    appendToStartupLog(lines);
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    if (s_dialogShown.exchange(true)) {
        return;
    }
    const std::string message =
        "A graphics shader failed to load:\n\n" + shaderName + "\n\n" + details.substr(0, kDetailsShownToPlayer) +
        "\n\nThis usually means the installation is corrupted or mixes files from different releases (for "
        "example, installing a new version over an old one). Rendering will be broken until this is fixed.\n\n"
        "Please reinstall Tarvok into a clean folder.\n\nDetails were written to:\n" +
        KRPathUtilities::getStartupLogPath().string();
    showErrorDialog("Tarvok - Graphics Error", message);
}
