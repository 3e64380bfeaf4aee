// A shader program of the Metal device: the functions of one cross-compiled variant of the shader
// manifest, its loose uniforms as one constant block uploaded through the frame's upload ring, and
// the textures, ray scenes and storage buffers bound to it by name. A fragment stage may sample
// some textures through an argument buffer, written for each draw into the upload ring. Bound
// objects are held weakly: a texture destroyed while bound is read as a zero texture of the
// sampler's kind, a missing scene as the device's empty scene, a missing buffer as the zero buffer.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rhi/KRRhiConstantBlock.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalBuffer;
class KRMetalCommandList;
class KRMetalDevice;
class KRMetalTexture;
class KRMetalTopLevelAS;

class KRMetalShaderProgram final : public KRRhiShaderProgram {
public:
    // The stages of a variant, in the order of their keys in the manifest's "metal" object.
    enum Stage { vertexStage = 0, fragmentStage, tessVertexStage, tessVertex16Stage, tessVertex32Stage, tessControlStage, tessEvalStage };
    static constexpr int stageCount = 7;
    static constexpr std::array<const char*, stageCount> stageKeys = {"vs", "fs", "vs.tess", "vs.tess16", "vs.tess32", "tcs", "tes"};

    struct Sampler {
        std::string name;
        std::string dimension = "2D";
        bool arrayed = false;
        bool depth = false;
        std::string component = "float";
        std::array<int, stageCount> slots{-1, -1, -1, -1, -1, -1, -1};
        // Where the fragment stage's argument buffer holds it; -1 when it is not there.
        int argumentTextureSlot = -1;
        int argumentSamplerSlot = -1;
        KRMetalTexture* texture = nullptr;
        std::weak_ptr<const int> textureLiveness;
    };

    // A fragment buffer slot holding a ray scene or a storage buffer.
    template <typename Bound>
    struct Binding {
        std::string name;
        int slot = -1;
        Bound* bound = nullptr;
        std::weak_ptr<const int> liveness;
    };
    using SceneBinding = Binding<KRMetalTopLevelAS>;
    using StorageBinding = Binding<KRMetalBuffer>;

    struct Input {
        int location = 0;
        std::string type = "vec4";
    };

    // What a sampler reads: a texture and its sampler state, held by their owners (the bound
    // texture, the device's fallbacks and states).
    struct Resolved {
        const std::shared_ptr<KRMtlTexture>& texture;
        const std::shared_ptr<KRMtlSamplerState>& sampler;
    };

    // Throws std::runtime_error (after a log line where there is one) when the manifest has no variant
    // for the description, the variant no metallib, the device no library of it, or the library no
    // vertex function.
    KRMetalShaderProgram(KRMetalDevice& device, const KRRhiProgramDesc& desc);

    void setBool(std::string_view name, bool value) override { m_constants.setBool(name, value); }
    void setInt(std::string_view name, int value) override { m_constants.setInt(name, value); }
    void setFloat(std::string_view name, float value) override { m_constants.setFloat(name, value); }
    void setVec2(std::string_view name, const glm::vec2& value) override { m_constants.setVec2(name, value); }
    void setVec3(std::string_view name, const glm::vec3& value) override { m_constants.setVec3(name, value); }
    void setUVec3(std::string_view name, const glm::uvec3& value) override { m_constants.setUVec3(name, value); }
    void setVec4(std::string_view name, const glm::vec4& value) override { m_constants.setVec4(name, value); }
    void setMat2(std::string_view name, const glm::mat2& value) override { m_constants.setMat2(name, value); }
    void setMat3(std::string_view name, const glm::mat3& value) override { m_constants.setMat3(name, value); }
    void setMat4(std::string_view name, const glm::mat4& value) override { m_constants.setMat4(name, value); }
    void setIntArray(std::string_view name, const int* values, int count) override { m_constants.setIntArray(name, values, count); }
    void setFloatArray(std::string_view name, const float* values, int count) override { m_constants.setFloatArray(name, values, count); }
    void setVec2Array(std::string_view name, const glm::vec2* values, int count) override { m_constants.setVec2Array(name, values, count); }
    void setVec3Array(std::string_view name, const glm::vec3* values, int count) override { m_constants.setVec3Array(name, values, count); }
    void setUVec3Array(std::string_view name, const glm::uvec3* values, int count) override { m_constants.setUVec3Array(name, values, count); }
    void setVec4Array(std::string_view name, const glm::vec4* values, int count) override { m_constants.setVec4Array(name, values, count); }
    void setUVec4Array(std::string_view name, const std::uint32_t* values, int count) override
    {
        m_constants.setUVec4Array(name, values, count);
    }
    // A constant, or a sampler also when followed by an index ("shadowMap[1]").
    bool hasUniform(std::string_view name) const override;
    // Binds the first sampler of the name cut before any "["; unknown names are ignored.
    void bindTexture(std::string_view name, KRRhiTexture* texture) override;
    // Every scene or storage binding of exactly that name.
    void bindAccelerationStructure(std::string_view name, KRRhiTopLevelAS* structure) override;
    void bindStorageBuffer(std::string_view name, KRRhiBuffer* buffer) override;
    unsigned nativeProgram() const override { return 0; }

    static constexpr int constantsSlot = 16;
    static constexpr int argumentBufferSlot = 21;

    // Binds the constants, every sampler's texture (also through the argument buffer), the scenes and
    // the storage buffers for a draw on the command list's render encoder.
    void bind(KRMetalCommandList& commandList);
    // Binds the constants and the textures of the stage for one of its tessellation kernels.
    void bindCompute(KRMtlComputeCommandEncoder& encoder, Stage stage);
    // The live textures the stage samples count as used this frame (its kernel runs in order with
    // the frame's work, so later uploads of them must follow it).
    void markSampled(Stage stage);
    // No texture the stage samples was used earlier in this frame.
    bool readsOnlyUntouched(Stage stage) const;
    // Copies the constants into the upload ring unless this commit already holds them unchanged.
    void uploadConstants();
    // The bound texture while it lives, else a zero texture of the sampler's kind (a destroyed one is
    // reported once and forgotten); its own sampler state or the device's default.
    Resolved resolve(Sampler& sampler);

    std::uint64_t serial() const { return m_serial; }
    const std::string& name() const { return m_name; }
    bool tessellated() const { return m_tessellated; }
    // The stage whose function draws the vertices: the post-tessellation one when tessellated.
    Stage vertexSide() const { return m_tessellated ? tessEvalStage : vertexStage; }
    // The "tes" stage's partition mode and output winding (a tessellated program only).
    const KRMtlTessellation& tessellation() const { return m_tessellation; }
    // Null when the library has no function for the stage.
    const std::shared_ptr<KRMtlFunction>& function(Stage stage) const { return m_functions[stage]; }
    // The stage reads the constant block.
    bool readsGlobals(Stage stage) const { return m_readsGlobals[stage]; }
    const std::vector<Input>& inputs() const { return m_inputs; }
    std::vector<Sampler>& samplers() { return m_samplers; }
    const std::shared_ptr<KRMtlBuffer>& constantsBuffer() const { return m_constantsBuffer; }
    std::uint64_t constantsOffset() const { return m_constantsOffset; }
    // Null unless the fragment stage samples through an argument buffer.
    const std::shared_ptr<KRMtlArgumentEncoder>& argumentEncoder() const { return m_argumentEncoder; }
    const std::vector<SceneBinding>& scenes() const { return m_scenes; }
    const std::vector<StorageBinding>& storage() const { return m_storage; }
    // Prints the size of the constants and their values, and each sampler's slots and texture.
    void dump() const;

private:
    void loadFunctions(const nlohmann::json& metal, KRMtlLibrary& library);
    void readTessellation(const nlohmann::json& metal);
    void readSamplers(const nlohmann::json& variant, const nlohmann::json& metal);
    void readInputs(const nlohmann::json& variant);
    void readFragmentBuffers(const nlohmann::json& variant, const nlohmann::json& metal);
    void bindSamplers(KRMetalCommandList& commandList);
    void bindFragmentBuffers(KRMetalCommandList& commandList);

    KRMetalDevice& m_device;
    KRRhiConstantBlock m_constants;
    std::uint64_t m_serial = 0;
    std::string m_name;
    std::array<std::shared_ptr<KRMtlFunction>, stageCount> m_functions{};
    std::array<bool, stageCount> m_readsGlobals{};
    bool m_tessellated = false;
    KRMtlTessellation m_tessellation;
    std::vector<Sampler> m_samplers;
    std::vector<Input> m_inputs;
    std::shared_ptr<KRMtlArgumentEncoder> m_argumentEncoder;
    std::vector<SceneBinding> m_scenes;
    std::vector<StorageBinding> m_storage;
    std::shared_ptr<KRMtlBuffer> m_constantsBuffer;
    std::uint64_t m_constantsOffset = 0;
    std::uint32_t m_constantsCommit = 0;
};
