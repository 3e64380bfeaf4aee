// The shader program a renderer holds: made through the device from stage paths and a define text, with
// a warning (once per variant) when the variant was never cross-compiled for the other back ends.
#pragma once
#include <memory>
#include <string>

class KRRhiDevice;
class KRRhiShaderProgram;

class ShaderProgram {
public:
    // Paths are "shaders/" followed by a source key; unusedPath is kept for existing callers and not read.
    // Throws when the device cannot build the program (see KRRhiDevice::createProgram).
    ShaderProgram(KRRhiDevice& device, std::string vertexPath, std::string fragmentPath, std::string unusedPath,
                  std::string defines, std::string tessControlPath = {}, std::string tessEvalPath = {});

    static void noteIfNotCrossCompiled(const std::string& vertexPath, const std::string& fragmentPath,
                                       const std::string& tessControlPath, const std::string& tessEvalPath,
                                       const std::string& defines);

    bool impactsCleared = false; // the model renderer uploaded an empty impact list and skips it while set
    std::unique_ptr<KRRhiShaderProgram> program;
};
