// Runs a program as a child process with its own arguments and environment changes,
// capturing its standard output and error and how it ended.
#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace krtest {

struct ChildResult {
    int exitCode = -1;   // the exit status when it exited normally, else 128 + the signal (as a shell reports it)
    bool signaled = false;
    int signal = 0;
    bool timedOut = false;
    std::string out;     // standard output
    std::string err;     // standard error
};

struct ChildOptions {
    std::vector<std::string> args;                              // after the program name
    std::map<std::string, std::optional<std::string>> env;      // set, or unset when nullopt
    std::string workingDirectory;                                // empty: inherit
    std::string stdinText;                                       // written to its standard input, then closed
    std::chrono::milliseconds timeout{60000};                   // killed with SIGKILL after this
    std::string signalAfterOutput;                               // when standard output first holds this text,
    int signalToSend = 0;                                        // this signal is sent once (0: none)
};

ChildResult runChild(const std::string& program, const ChildOptions& options = {});

// Path of the built tarvok program.
std::string tarvokBinary();

// Whether every part appears in the text, each after the end of the one before.
bool inOrder(const std::string& text, const std::vector<std::string>& parts);

} // namespace krtest
