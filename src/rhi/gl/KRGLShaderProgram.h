// A GLSL program of the OpenGL back end, and the back end's record of which texture each unit holds.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rhi/KRRhiDevice.h"

class KRGLShaderProgram final : public KRRhiShaderProgram {
public:
    // A sampler uniform, the unit it reads and the texture attached to it (bound at the next draw).
    struct Sampler {
        int location = -1;
        unsigned target = 0;           // GL texture target
        int unit = 0;
        std::uint64_t textureSerial = 0; // 0: none
        unsigned textureName = 0;
    };

    struct TransparentStringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    static constexpr int unitCount = 64;
    static constexpr int kindCount = 4;

    // Loads, compiles and links the stages; throws std::runtime_error (after reporting it) on failure.
    explicit KRGLShaderProgram(const KRRhiProgramDesc& desc);
    ~KRGLShaderProgram() override;
    KRGLShaderProgram(const KRGLShaderProgram&) = delete;
    KRGLShaderProgram& operator=(const KRGLShaderProgram&) = delete;

    void setBool(std::string_view name, bool value) override;
    void setInt(std::string_view name, int value) override;
    void setFloat(std::string_view name, float value) override;
    void setVec2(std::string_view name, const glm::vec2& value) override;
    void setVec3(std::string_view name, const glm::vec3& value) override;
    void setUVec3(std::string_view name, const glm::uvec3& value) override;
    void setVec4(std::string_view name, const glm::vec4& value) override;
    void setMat2(std::string_view name, const glm::mat2& value) override;
    void setMat3(std::string_view name, const glm::mat3& value) override;
    void setMat4(std::string_view name, const glm::mat4& value) override;
    void setIntArray(std::string_view name, const int* values, int count) override;
    void setFloatArray(std::string_view name, const float* values, int count) override;
    void setVec2Array(std::string_view name, const glm::vec2* values, int count) override;
    void setVec3Array(std::string_view name, const glm::vec3* values, int count) override;
    void setUVec3Array(std::string_view name, const glm::uvec3* values, int count) override;
    void setVec4Array(std::string_view name, const glm::vec4* values, int count) override;
    void setUVec4Array(std::string_view name, const std::uint32_t* values, int count) override;
    bool hasUniform(std::string_view name) const override;
    void bindTexture(std::string_view name, KRRhiTexture* texture) override;
    unsigned nativeProgram() const override { return m_programName; }

    int uniformLocation(std::string_view name) const;
    // The sampler units set through an int array starting at firstLocation.
    void noteSamplerUnits(int firstLocation, const int* units, int count);
    // Prints the draw label once per program when KR_RHI_PROGRAM_LOG is set.
    void noteDraw();

    std::uint64_t serial() const { return m_serial; }
    const std::string& fragmentPath() const { return m_fragmentPath; }
    const std::string& drawLabel() const { return m_drawLabel; }
    std::vector<Sampler>& samplers() { return m_samplers; }

    // glUseProgram only when the program differs from the one last made current.
    static void useProgram(unsigned program);
    // 0 2D, 1 cube, 2 2D array, 3 3D, -1 anything else.
    static int targetKind(unsigned target);
    static std::uint64_t unitBound(int unit, int kind);
    static void noteUnitBound(int unit, int kind, std::uint64_t identity);
    static bool unitRecordTrusted();
    static void setUnitRecordTrusted(bool trusted);
    // A texture is going away: no unit or sampler may still claim it.
    static void forgetTexture(std::uint64_t serial);
    // Forgets the unit record and the current program, as for a fresh context.
    static void forgetContextState();

private:
    std::string prepare(const std::string& path, const std::string& defines, const std::string& failureLabel);
    unsigned compileStage(unsigned type, const std::string& source, const char* stageName, const std::string& failureLabel);
    void checkCompileErrors(unsigned object, const char* stageName, const std::string& failureLabel);
    void build(const KRRhiProgramDesc& desc);
    void reflectSamplers();
    void noteSamplerUnit(int location, int unit);

    unsigned m_programName = 0;
    std::string m_fragmentPath;
    std::string m_drawLabel;
    bool m_drawLogged = false;
    std::vector<Sampler> m_samplers;
    std::uint64_t m_serial;
    mutable std::unordered_map<std::string, int, TransparentStringHash, std::equal_to<>> m_uniformLocations;
};
