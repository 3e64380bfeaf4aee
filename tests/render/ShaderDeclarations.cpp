#include "ShaderDeclarations.h"

#include "rhi/KREmbeddedShaders.h"
#include "rhi/KRShaderPreprocess.h"
#include "support/StdRegex.h"

#include <stdexcept>

namespace krtest {

std::string resolvedShader(const std::string& file, const std::string& defines)
{
    std::string source;
    if (!KR::EmbeddedShaders::tryLoadSourceFrom("", "shaders/" + file, source)) throw std::runtime_error("no " + file);
    const auto read = [](const std::string& path, std::string& text) {
        return KR::EmbeddedShaders::tryLoadSourceFrom("", path, text);
    };
    const auto missing = [](const std::string& name, const std::string& message) {
        throw std::runtime_error(name + ": " + message);
    };
    return KRShaderPreprocess::resolveIncludes(KRShaderPreprocess::injectDefines(source, defines), "shaders", file, read,
                                               missing, 0);
}

std::vector<std::string> undeclared(const std::string& source, const std::vector<std::string>& names)
{
    std::vector<std::string> missing;
    for (const std::string& given : names) {
        const std::string name = given.substr(0, given.find('['));
        const std::regex declaration("(uniform\\s+\\w+\\s+" + name + "\\b)|(buffer\\s+" + name + "\\b)");
        if (!std::regex_search(source, declaration)) missing.push_back(name);
    }
    return missing;
}

} // namespace krtest
