#include "IncludeAudit.h"

#include "support/StdRegex.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {

void auditFile(const fs::path& file, const std::string& relative, const std::string& area,
               const AreaDeclarations& areas, std::vector<IncludeAudit::Finding>& findings)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::ifstream in(file);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        std::smatch match;
        if (!std::regex_search(line, match, include))
            continue;
        const std::string target = match[1].str();
        const std::string used = areas.areaOf(target);
        if (!used.empty() && !areas.declaresUse(area, used)) {
            findings.push_back({relative, lineNumber,
                                "includes \"" + target + "\": area " + area + " does not declare it uses " + used});
        }
    }
}

} // namespace

std::vector<IncludeAudit::Finding> IncludeAudit::run(const fs::path& root, const AreaDeclarations& areas)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(entry.path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    std::vector<Finding> findings;
    for (const auto& relative : files) {
        const std::string area = areas.areaOf(relative);
        if (!area.empty())
            auditFile(root / relative, relative, area, areas, findings);
    }
    return findings;
}
