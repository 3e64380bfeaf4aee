// Reads every #include "<area>/..." of a source tree and finds the ones the including area does
// not declare it uses.
#pragma once
#include "AreaDeclarations.h"

#include <filesystem>
#include <string>
#include <vector>

class IncludeAudit {
public:
    struct Finding {
        std::string file;       // relative to the source root
        int line = 0;
        std::string message;    // "includes \"x/Y.h\": area a does not declare it uses x"
    };

    // Every .h and .cpp below root that lies in an area; files outside every area (the program's
    // main) are not checked.
    static std::vector<Finding> run(const std::filesystem::path& root, const AreaDeclarations& areas);
};
