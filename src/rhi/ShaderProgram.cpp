#include "rhi/ShaderProgram.h"

#include <cstdio>
#include <set>

#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiShaderArtefacts.h"

ShaderProgram::ShaderProgram(KRRhiDevice& device, std::string vertexPath, std::string fragmentPath, std::string,
                             std::string defines, std::string tessControlPath, std::string tessEvalPath)
{
    KRRhiProgramDesc desc{vertexPath, fragmentPath, tessControlPath, tessEvalPath, defines};
    program = device.createProgram(desc);
    noteIfNotCrossCompiled(vertexPath, fragmentPath, tessControlPath, tessEvalPath, defines);
}

void ShaderProgram::noteIfNotCrossCompiled(const std::string& vertexPath, const std::string& fragmentPath,
                                           const std::string& tessControlPath, const std::string& tessEvalPath,
                                           const std::string& defines)
{
    if (!KRRhiShaderArtefacts::available())
        return;
    const auto key = KRRhiShaderArtefacts::keyFor(vertexPath, fragmentPath, tessControlPath, tessEvalPath, defines);
    if (KRRhiShaderArtefacts::find(key))
        return;
    static std::set<std::string> said; // variants already reported
    const std::string description = KRRhiShaderArtefacts::describe(key);
    if (said.insert(description).second)
        std::printf("[Shader] not in programs.json, so not built for the other backends: %s\n", description.c_str());
}
