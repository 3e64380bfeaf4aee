// Prepares GLSL text before a back end compiles it: injects a variant's defines and expands #include lines.
#pragma once
#include <functional>
#include <string>

class KRShaderPreprocess {
public:
    // Fills the text of an include path; false when it cannot be read.
    using IncludeReader = std::function<bool(const std::string& path, std::string& text)>;
    // Told the including file's name and a message when an include cannot be read.
    using MissingReporter = std::function<void(const std::string& fileName, const std::string& message)>;

    // Puts the defines after a leading "#version" line, else before the whole source.
    static std::string injectDefines(const std::string& source, const std::string& defines);
    // Expands every #include "name" line, relative to directory; throws std::runtime_error when an
    // include is malformed, cannot be read or nests deeper than eight levels.
    static std::string resolveIncludes(const std::string& source, const std::string& directory, const std::string& fileName,
                                       const IncludeReader& readInclude, const MissingReporter& onMissing, int depth);
};
