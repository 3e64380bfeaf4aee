// A harmless stand-in for a program that the code under test starts: a shell script that
// records the arguments it received (its own path first) and exits with a chosen status.
#pragma once
#include "support/TempDirectory.h"

#include <filesystem>
#include <string>
#include <vector>

namespace krtest {

class RecordingProgram {
public:
    explicit RecordingProgram(const TempDirectory& folder, int exitStatus = 0)
        : m_program(folder / "recorder"), m_record(folder / "received")
    {
        writeFile(m_program, "#!/bin/sh\n"
                             ": > '" + m_record.string() + "'\n"
                             "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\" >> '" + m_record.string() + "'; done\n"
                             "exit " + std::to_string(exitStatus) + "\n");
        std::filesystem::permissions(m_program, std::filesystem::perms::owner_all);
    }

    const std::filesystem::path& program() const { return m_program; }

    // The arguments of the last run, its own path first; empty when it has not run.
    std::vector<std::string> received() const
    {
        std::vector<std::string> arguments;
        const std::string bytes = readFile(m_record);
        for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
            arguments.push_back(bytes.substr(start, end - start));
        }
        return arguments;
    }

private:
    std::filesystem::path m_program;
    std::filesystem::path m_record;
};

} // namespace krtest
