// Where standard output and standard error end up: the user's console log (with the previous
// run's log kept beside it and a banner per session), or the console for headless runs.
#pragma once
#include <filesystem>

class KRConsoleLog {
public:
    // Sends standard output and error into the console log ("KR_CONSOLE_LOG" when set and not
    // empty, else console.log in the user data folder), keeping the previous log beside it.
    static void redirectToUserLog();
    // Leaves output on the console: standard output line-buffered, standard error unbuffered.
    static void keepOnConsole();

    // The log path with its extension replaced by ".prev.log".
    static std::filesystem::path previousLogPath(const std::filesystem::path& logPath);
};
