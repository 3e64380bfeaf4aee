// What the map and resource-file loads print around their work: the file they found (or the
// refusal naming the one they didn't), and a failure before it is passed on.
#pragma once
#include <exception>
#include <string>

class KRLegacyLoadReport {
public:
    // The file at the path in any letter case, announced with "Found <path>; OK. Loading...";
    // std::runtime_error "File not found: <path>" when there is none.
    static std::string findAndAnnounce(const std::string& requestedPath);

    // Runs the load; a failure is printed ("I/O error: …", "Runtime error: …" or "An unknown
    // error occurred.") and passed on.
    template <typename Load>
    static void run(Load&& load)
    {
        try {
            load();
        } catch (...) {
            printFailure(std::current_exception());
            throw;
        }
    }

private:
    static void printFailure(const std::exception_ptr& failure);
};
