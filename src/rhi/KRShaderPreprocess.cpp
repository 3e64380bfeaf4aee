#include "rhi/KRShaderPreprocess.h"

#include <sstream>
#include <stdexcept>

namespace {

constexpr int maxIncludeDepth = 8;

std::string folderOf(const std::string& path, const std::string& fallback)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? fallback : path.substr(0, slash);
}

// The name between the quotes after "#include"; empty optional when malformed.
std::optional<std::string> includeName(std::string_view afterDirective)
{
    const auto open = afterDirective.find('"');
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = afterDirective.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(afterDirective.substr(open + 1, close - open - 1));
}

} // namespace

std::string KRShaderPreprocess::injectDefines(const std::string& source, const std::string& defines)
{
    const auto lineBreak = source.find('\n');
    if (source.compare(0, 8, "#version") == 0 && lineBreak != std::string::npos)
        return source.substr(0, lineBreak + 1) + defines + "\n" + source.substr(lineBreak + 1);
    return defines + "\n" + source;
}

std::string KRShaderPreprocess::resolveIncludes(const std::string& source, const std::string& directory,
                                                const std::string& fileName, const IncludeReader& readInclude,
                                                const MissingReporter& onMissing, int depth)
{
    if (depth > maxIncludeDepth)
        throw std::runtime_error("Shader #include nested too deeply (cycle?) in: " + fileName);

    std::string result;
    result.reserve(source.size());
    std::istringstream lines(source);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const auto start = line.find_first_not_of(" \t");
        const std::string_view trimmed = start == std::string::npos ? std::string_view() : std::string_view(line).substr(start);
        if (trimmed.substr(0, 8) != "#include") {
            result += line;
            result += '\n';
            continue;
        }
        const auto name = includeName(trimmed.substr(8));
        if (!name)
            throw std::runtime_error("Malformed #include in " + fileName + " line " + std::to_string(lineNumber) + ": " + line);
        const std::string path = directory.empty() ? *name : directory + "/" + *name;
        std::string text;
        if (!readInclude(path, text)) {
            if (onMissing)
                onMissing(fileName, "Could not open #include \"" + *name + "\" (looked in " + path + ")");
            throw std::runtime_error("Failed to open shader include: " + path);
        }
        result += "#line 1 1\n";
        result += resolveIncludes(text, folderOf(path, directory), path, readInclude, onMissing, depth + 1);
        result += "\n#line " + std::to_string(lineNumber + 1) + " 0\n";
    }
    return result;
}
