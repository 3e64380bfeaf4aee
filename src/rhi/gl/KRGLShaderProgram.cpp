#include "rhi/gl/KRGLShaderProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

#include "platform/KRSystemDialog.h"
#include "rhi/KREmbeddedShaders.h"
#include "rhi/KRShaderPreprocess.h"
#include "rhi/gl/KRGL.h"
#include "rhi/gl/KRGLTexture.h"

namespace {

std::uint64_t nextProgramSerial = 1;
std::array<std::array<std::uint64_t, KRGLShaderProgram::kindCount>, KRGLShaderProgram::unitCount> unitRecord{};
bool unitRecordIsTrusted = true;
std::vector<KRGLShaderProgram*> livePrograms;
unsigned currentProgram = 0;

bool programLogWanted()
{
    static const bool wanted = std::getenv("KR_RHI_PROGRAM_LOG") != nullptr;
    return wanted;
}

std::string afterShadersFolder(const std::string& path)
{
    const auto found = path.rfind("shaders/");
    return found == std::string::npos ? path : path.substr(found + 8);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "vs + fs[ + tcs + tes][ [NAMES]]" for log lines.
std::string describeForLog(const KRRhiProgramDesc& desc)
{
    std::string label = afterShadersFolder(desc.vertex) + " + " + afterShadersFolder(desc.fragment);
    if (!desc.tessControl.empty())
        label += " + " + afterShadersFolder(desc.tessControl) + " + " + afterShadersFolder(desc.tessEval);
    std::string names;
    const std::string directive = "#define ";
    for (auto at = desc.defines.find(directive); at != std::string::npos; at = desc.defines.find(directive, at + 1)) {
        const auto start = at + directive.size();
        const auto end = desc.defines.find_first_of(" \t\r\n", start);
        // Two appends: g++ 12 at -O3 misreads (separator) + substr(…) as overflowing.
        names += names.empty() ? "" : " ";
        names += desc.defines.substr(start, end == std::string::npos ? end : end - start);
    }
    if (!names.empty())
        label += " [" + names + "]";
    return label;
}

unsigned samplerTarget(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
        return GL_TEXTURE_2D;
    case GL_SAMPLER_3D: case GL_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_3D:
        return GL_TEXTURE_3D;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_2D_ARRAY: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        return GL_TEXTURE_2D_ARRAY;
    default:
        return 0;
    }
}

} // namespace

KRGLShaderProgram::KRGLShaderProgram(const KRRhiProgramDesc& desc)
    : m_fragmentPath(desc.fragment), m_drawLabel(describeForLog(desc)), m_serial(nextProgramSerial++)
{
    livePrograms.push_back(this);
    try {
        build(desc);
    } catch (...) {
        livePrograms.erase(std::find(livePrograms.begin(), livePrograms.end(), this));
        if (m_programName)
            glDeleteProgram(m_programName);
        throw;
    }
}

KRGLShaderProgram::~KRGLShaderProgram()
{
    livePrograms.erase(std::find(livePrograms.begin(), livePrograms.end(), this));
    glDeleteProgram(m_programName);
}

void KRGLShaderProgram::build(const KRRhiProgramDesc& desc)
{
    const std::string failureLabel = desc.vertex + " / " + desc.fragment;
    const bool tessellated = !desc.tessControl.empty() && !desc.tessEval.empty();
    std::vector<unsigned> stages;
    auto deleteStages = [&stages] {
        for (unsigned stage : stages)
            glDeleteShader(stage);
    };
    try {
        stages.push_back(compileStage(GL_VERTEX_SHADER, prepare(desc.vertex, desc.defines, failureLabel), "VERTEX", failureLabel));
        stages.push_back(compileStage(GL_FRAGMENT_SHADER, prepare(desc.fragment, desc.defines, failureLabel), "FRAGMENT", failureLabel));
        if (tessellated) {
            stages.push_back(compileStage(GL_TESS_CONTROL_SHADER, prepare(desc.tessControl, desc.defines, desc.tessControl),
                                          "TESS_CONTROL", desc.tessControl));
            stages.push_back(compileStage(GL_TESS_EVALUATION_SHADER, prepare(desc.tessEval, desc.defines, desc.tessEval),
                                          "TESS_EVALUATION", desc.tessEval));
        }
        m_programName = glCreateProgram();
        for (unsigned stage : stages)
            glAttachShader(m_programName, stage);
        glLinkProgram(m_programName);
        checkCompileErrors(m_programName, "PROGRAM", failureLabel);
    } catch (...) {
        deleteStages();
        throw;
    }
    deleteStages();
    reflectSamplers();
}

std::string KRGLShaderProgram::prepare(const std::string& path, const std::string& defines, const std::string& failureLabel)
{
    std::string source;
    if (!KR::EmbeddedShaders::tryLoadSource(path, source)) {
        KRSystemDialog::reportShaderFailure(failureLabel, "Shader source not found, in this binary or on disk: " + path);
        throw std::runtime_error("Failed to load shader file: " + path);
    }
    if (!defines.empty())
        source = KRShaderPreprocess::injectDefines(source, defines);
    return KRShaderPreprocess::resolveIncludes(
        source, folderOf(path), path,
        [](const std::string& includePath, std::string& text) { return KR::EmbeddedShaders::tryLoadSource(includePath, text); },
        [](const std::string& what, const std::string& detail) { KRSystemDialog::reportShaderFailure(what, detail); }, 0);
}

unsigned KRGLShaderProgram::compileStage(unsigned type, const std::string& source, const char* stageName,
                                         const std::string& failureLabel)
{
    const GLuint shader = glCreateShader(type);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    try {
        checkCompileErrors(shader, stageName, failureLabel);
    } catch (...) {
        glDeleteShader(shader);
        throw;
    }
    return shader;
}

void KRGLShaderProgram::checkCompileErrors(unsigned object, const char* stageName, const std::string& failureLabel)
{
    GLint success = 0;
    GLchar log[1024] = {};
    std::string message;
    if (std::string_view(stageName) == "PROGRAM") {
        glGetProgramiv(object, GL_LINK_STATUS, &success);
        if (success)
            return;
        glGetProgramInfoLog(object, sizeof(log), nullptr, log);
        message = std::string("PROGRAM_LINKING_ERROR: ") + log;
    } else {
        glGetShaderiv(object, GL_COMPILE_STATUS, &success);
        if (success)
            return;
        glGetShaderInfoLog(object, sizeof(log), nullptr, log);
        message = std::string("SHADER_COMPILATION_ERROR (") + stageName + "): " + log;
    }
    KRSystemDialog::reportShaderFailure(failureLabel, message);
    throw std::runtime_error(message);
}

void KRGLShaderProgram::reflectSamplers()
{
    GLint uniformCount = 0;
    glGetProgramiv(m_programName, GL_ACTIVE_UNIFORMS, &uniformCount);
    for (GLint index = 0; index < uniformCount; ++index) {
        GLchar nameBuffer[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(m_programName, static_cast<GLuint>(index), sizeof(nameBuffer), nullptr, &size, &type, nameBuffer);
        const unsigned target = samplerTarget(type);
        if (!target)
            continue;
        std::string name = nameBuffer;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        for (GLint element = 0; element < std::max(size, 1); ++element) {
            const std::string elementName = size > 1 ? name + "[" + std::to_string(element) + "]" : name;
            const GLint location = glGetUniformLocation(m_programName, elementName.c_str());
            if (location < 0)
                continue;
            GLint unit = 0;
            glGetUniformiv(m_programName, location, &unit);
            m_samplers.push_back({location, target, unit, 0, 0});
        }
    }
}

int KRGLShaderProgram::uniformLocation(std::string_view name) const
{
    if (const auto found = m_uniformLocations.find(name); found != m_uniformLocations.end())
        return found->second;
    const std::string key(name);
    const GLint location = glGetUniformLocation(m_programName, key.c_str());
    m_uniformLocations.emplace(key, location);
    return location;
}

bool KRGLShaderProgram::hasUniform(std::string_view name) const
{
    return uniformLocation(name) >= 0;
}

void KRGLShaderProgram::noteSamplerUnit(int location, int unit)
{
    for (Sampler& sampler : m_samplers)
        if (sampler.location == location)
            sampler.unit = unit;
}

void KRGLShaderProgram::noteSamplerUnits(int firstLocation, const int* units, int count)
{
    for (Sampler& sampler : m_samplers)
        if (sampler.location >= firstLocation && sampler.location < firstLocation + count)
            sampler.unit = units[sampler.location - firstLocation];
}

void KRGLShaderProgram::setBool(std::string_view name, bool value)
{
    useProgram(m_programName);
    glUniform1i(uniformLocation(name), value ? 1 : 0);
}

void KRGLShaderProgram::setInt(std::string_view name, int value)
{
    useProgram(m_programName);
    const int location = uniformLocation(name);
    glUniform1i(location, value);
    if (location >= 0)
        noteSamplerUnit(location, value);
}

void KRGLShaderProgram::setFloat(std::string_view name, float value)
{
    useProgram(m_programName);
    glUniform1f(uniformLocation(name), value);
}

void KRGLShaderProgram::setVec2(std::string_view name, const glm::vec2& value)
{
    useProgram(m_programName);
    glUniform2fv(uniformLocation(name), 1, glm::value_ptr(value));
}

void KRGLShaderProgram::setVec3(std::string_view name, const glm::vec3& value)
{
    useProgram(m_programName);
    glUniform3fv(uniformLocation(name), 1, glm::value_ptr(value));
}

void KRGLShaderProgram::setUVec3(std::string_view name, const glm::uvec3& value)
{
    useProgram(m_programName);
    glUniform3uiv(uniformLocation(name), 1, glm::value_ptr(value));
}

void KRGLShaderProgram::setVec4(std::string_view name, const glm::vec4& value)
{
    useProgram(m_programName);
    glUniform4fv(uniformLocation(name), 1, glm::value_ptr(value));
}

void KRGLShaderProgram::setMat2(std::string_view name, const glm::mat2& value)
{
    useProgram(m_programName);
    glUniformMatrix2fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void KRGLShaderProgram::setMat3(std::string_view name, const glm::mat3& value)
{
    useProgram(m_programName);
    glUniformMatrix3fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void KRGLShaderProgram::setMat4(std::string_view name, const glm::mat4& value)
{
    useProgram(m_programName);
    glUniformMatrix4fv(uniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void KRGLShaderProgram::setIntArray(std::string_view name, const int* values, int count)
{
    useProgram(m_programName);
    if (count < 1)
        return;
    const int location = uniformLocation(name);
    glUniform1iv(location, count, values);
    if (location >= 0)
        noteSamplerUnits(location, values, count);
}

void KRGLShaderProgram::setFloatArray(std::string_view name, const float* values, int count)
{
    useProgram(m_programName);
    if (count >= 1)
        glUniform1fv(uniformLocation(name), count, values);
}

void KRGLShaderProgram::setVec2Array(std::string_view name, const glm::vec2* values, int count)
{
    useProgram(m_programName);
    if (count >= 1)
        glUniform2fv(uniformLocation(name), count, glm::value_ptr(values[0]));
}

void KRGLShaderProgram::setVec3Array(std::string_view name, const glm::vec3* values, int count)
{
    useProgram(m_programName);
    if (count >= 1)
        glUniform3fv(uniformLocation(name), count, glm::value_ptr(values[0]));
}

void KRGLShaderProgram::setUVec3Array(std::string_view name, const glm::uvec3* values, int count)
{
    useProgram(m_programName);
    if (count >= 1)
        glUniform3uiv(uniformLocation(name), count, glm::value_ptr(values[0]));
}

void KRGLShaderProgram::setVec4Array(std::string_view name, const glm::vec4* values, int count)
{
    useProgram(m_programName);
    if (count >= 1)
        glUniform4fv(uniformLocation(name), count, glm::value_ptr(values[0]));
}

void KRGLShaderProgram::setUVec4Array(std::string_view name, const std::uint32_t* values, int count)
{
    useProgram(m_programName);
    if (count >= 1)
        glUniform4uiv(uniformLocation(name), count, values);
}

void KRGLShaderProgram::bindTexture(std::string_view name, KRRhiTexture* texture)
{
    const int location = uniformLocation(name);
    if (location < 0)
        return;
    const auto* glTexture = static_cast<const KRGLTexture*>(texture);
    for (Sampler& sampler : m_samplers) {
        if (sampler.location == location) {
            sampler.textureSerial = glTexture ? glTexture->serial() : 0;
            sampler.textureName = glTexture ? glTexture->name() : 0;
            return;
        }
    }
}

void KRGLShaderProgram::noteDraw()
{
    if (m_drawLogged || !programLogWanted())
        return;
    m_drawLogged = true;
    std::printf("[RHI] program draws: %s\n", m_drawLabel.c_str());
}

void KRGLShaderProgram::useProgram(unsigned program)
{
    if (program == currentProgram)
        return;
    glUseProgram(program);
    currentProgram = program;
}

int KRGLShaderProgram::targetKind(unsigned target)
{
    switch (target) {
    case GL_TEXTURE_2D: return 0;
    case GL_TEXTURE_CUBE_MAP: return 1;
    case GL_TEXTURE_2D_ARRAY: return 2;
    case GL_TEXTURE_3D: return 3;
    default: return -1;
    }
}

std::uint64_t KRGLShaderProgram::unitBound(int unit, int kind)
{
    if (unit < 0 || unit >= unitCount || kind < 0 || kind >= kindCount)
        return 0;
    return unitRecord[static_cast<std::size_t>(unit)][static_cast<std::size_t>(kind)];
}

void KRGLShaderProgram::noteUnitBound(int unit, int kind, std::uint64_t identity)
{
    if (unit < 0 || unit >= unitCount || kind < 0 || kind >= kindCount)
        return;
    unitRecord[static_cast<std::size_t>(unit)][static_cast<std::size_t>(kind)] = identity;
}

bool KRGLShaderProgram::unitRecordTrusted()
{
    return unitRecordIsTrusted;
}

void KRGLShaderProgram::setUnitRecordTrusted(bool trusted)
{
    unitRecordIsTrusted = trusted;
}

void KRGLShaderProgram::forgetTexture(std::uint64_t serial)
{
    for (auto& unit : unitRecord)
        for (auto& identity : unit)
            if (identity == serial)
                identity = 0;
    for (KRGLShaderProgram* program : livePrograms) {
        for (Sampler& sampler : program->m_samplers) {
            if (sampler.textureSerial == serial) {
                sampler.textureSerial = 0;
                sampler.textureName = 0;
            }
        }
    }
}

void KRGLShaderProgram::forgetContextState()
{
    unitRecord = {};
    currentProgram = 0;
}
