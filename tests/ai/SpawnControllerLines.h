// The spawn controller's own lines of a captured log, for comparing runs: the other lines name
// temporary files and addresses that change from run to run.
#pragma once
#include <sstream>
#include <string>

namespace krtest {

inline std::string spawnControllerLines(const std::string& log)
{
    std::istringstream lines(log);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[SpawnController]", 0) == 0 || line.rfind("[Spawn", 0) == 0) kept += line + "\n";
    }
    return kept;
}

} // namespace krtest
