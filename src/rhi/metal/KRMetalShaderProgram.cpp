#include "rhi/metal/KRMetalShaderProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "rhi/KRRhiShaderArtefacts.h"
#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalTexture.h"

namespace {

constexpr std::uint32_t constantAlignment = 256;

std::uint64_t nextProgramSerial = 1;

KRRhiShaderArtefacts::ProgramKey programKey(const KRRhiProgramDesc& desc)
{
    return KRRhiShaderArtefacts::keyFor(desc.vertex, desc.fragment, desc.tessControl, desc.tessEval, desc.defines);
}

const nlohmann::json& variantFor(const KRRhiProgramDesc& desc)
{
    const auto key = programKey(desc);
    if (const nlohmann::json* variant = KRRhiShaderArtefacts::find(key))
        return *variant;
    const std::string described = KRRhiShaderArtefacts::describe(key);
    std::printf("[Metal] no cross-compiled program for %s (programs.json / kr_shadercc)\n", described.c_str());
    throw std::runtime_error("[Metal] program not in the shader manifest: " + described);
}

const nlohmann::json* objectIn(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

std::string nameBeforeIndex(std::string_view name)
{
    return std::string(name.substr(0, name.find('[')));
}

} // namespace

KRMetalShaderProgram::KRMetalShaderProgram(KRMetalDevice& device, const KRRhiProgramDesc& desc)
    : m_device(device), m_constants(variantFor(desc), constantAlignment), m_serial(nextProgramSerial++),
      m_name(KRRhiShaderArtefacts::describe(programKey(desc)))
{
    const nlohmann::json& variant = variantFor(desc);
    const nlohmann::json* metal = objectIn(variant, "metal");
    const nlohmann::json* blobs = objectIn(variant, "blobs");
    if (!metal || !blobs || !blobs->contains("metallib")) {
        std::printf("[Metal] the shader pack has no metallib for %s\n", m_name.c_str());
        throw std::runtime_error("[Metal] no metallib for " + m_name);
    }
    const auto [bytes, size] = KRRhiShaderArtefacts::blob(&blobs->at("metallib"));
    auto library = device.libraries().library(bytes, size, m_name);
    if (!library)
        throw std::runtime_error("[Metal] library refused for " + m_name);
    loadFunctions(*metal, *library);
    if (m_tessellated)
        readTessellation(*metal);
    if (!m_functions[m_tessellated ? tessEvalStage : vertexStage])
        throw std::runtime_error("[Metal] no vertex function in the library for " + m_name);
    readSamplers(variant, *metal);
    readInputs(variant);
}

void KRMetalShaderProgram::loadFunctions(const nlohmann::json& metal, KRMtlLibrary& library)
{
    for (int stage = 0; stage < stageCount; ++stage) {
        const nlohmann::json* object = objectIn(metal, stageKeys[static_cast<std::size_t>(stage)]);
        if (!object)
            continue;
        m_functions[static_cast<std::size_t>(stage)] = library.newFunction(object->value("entry", std::string()));
        const nlohmann::json* buffers = objectIn(*object, "buffers");
        m_readsGlobals[static_cast<std::size_t>(stage)] = buffers && buffers->contains("KRGlobals");
    }
    m_tessellated = m_functions[tessControlStage] && m_functions[tessEvalStage];
}

void KRMetalShaderProgram::readTessellation(const nlohmann::json& metal)
{
    const nlohmann::json* evaluation = objectIn(metal, "tes");
    const std::string partition = evaluation->value("partition", std::string("integer"));
    using P = KRMtlTessellationPartition;
    m_tessellation.partition = partition == "fractionalEven" ? P::FractionalEven : partition == "fractionalOdd" ? P::FractionalOdd : P::Integer;
    m_tessellation.outputWinding =
        evaluation->value("winding", std::string("ccw")) == "ccw" ? KRMtlWinding::CounterClockwise : KRMtlWinding::Clockwise;
}

void KRMetalShaderProgram::readSamplers(const nlohmann::json& variant, const nlohmann::json& metal)
{
    const auto samplers = variant.find("samplers");
    if (samplers == variant.end() || !samplers->is_array())
        return;
    for (const nlohmann::json& entry : *samplers) {
        Sampler sampler;
        sampler.name = entry.value("name", std::string());
        sampler.dimension = entry.value("dim", std::string("2D"));
        sampler.arrayed = entry.value("arrayed", false);
        sampler.depth = entry.value("depth", false);
        sampler.component = entry.value("component", std::string("float"));
        for (int stage = 0; stage < stageCount; ++stage) {
            const nlohmann::json* object = objectIn(metal, stageKeys[static_cast<std::size_t>(stage)]);
            const nlohmann::json* textures = object ? objectIn(*object, "textures") : nullptr;
            if (textures)
                sampler.slots[static_cast<std::size_t>(stage)] = textures->value(sampler.name, -1);
        }
        m_samplers.push_back(std::move(sampler));
    }
}

void KRMetalShaderProgram::readInputs(const nlohmann::json& variant)
{
    const auto inputs = variant.find("inputs");
    if (inputs == variant.end() || !inputs->is_array())
        return;
    for (const nlohmann::json& entry : *inputs)
        m_inputs.push_back({entry.value("location", 0), entry.value("type", std::string("vec4"))});
}

bool KRMetalShaderProgram::hasUniform(std::string_view name) const
{
    if (m_constants.member(name))
        return true;
    const std::string samplerName = nameBeforeIndex(name);
    for (const Sampler& sampler : m_samplers) {
        if (sampler.name == samplerName)
            return true;
    }
    return false;
}

void KRMetalShaderProgram::bindTexture(std::string_view name, KRRhiTexture* texture)
{
    const std::string samplerName = nameBeforeIndex(name);
    for (Sampler& sampler : m_samplers) {
        if (sampler.name != samplerName)
            continue;
        auto* metalTexture = static_cast<KRMetalTexture*>(texture);
        sampler.texture = metalTexture;
        sampler.textureLiveness = metalTexture ? metalTexture->liveness() : std::weak_ptr<const int>();
        return;
    }
}

void KRMetalShaderProgram::uploadConstants()
{
    if (m_constants.bytes.empty())
        return;
    if (!m_constants.dirty && m_constantsBuffer && m_constantsCommit == m_device.commitGeneration())
        return;
    const KRMetalDevice::UploadSlice slice = m_device.upload(m_constants.bytes.size(), constantAlignment);
    std::memcpy(slice.address, m_constants.bytes.data(), m_constants.bytes.size());
    m_constantsBuffer = slice.buffer;
    m_constantsOffset = slice.offset;
    m_constantsCommit = m_device.commitGeneration();
    m_constants.dirty = false;
}

void KRMetalShaderProgram::bind(KRMetalCommandList& commandList)
{
    const Stage vertexSide = m_tessellated ? tessEvalStage : vertexStage;
    uploadConstants();
    if (m_constantsBuffer) {
        if (m_readsGlobals[vertexSide])
            commandList.bindBuffer(false, constantsSlot, m_constantsBuffer, m_constantsOffset);
        if (m_readsGlobals[fragmentStage])
            commandList.bindBuffer(true, constantsSlot, m_constantsBuffer, m_constantsOffset);
    }
    for (Sampler& sampler : m_samplers) {
        const int vertexSlot = sampler.slots[vertexSide];
        const int fragmentSlot = sampler.slots[fragmentStage];
        if (vertexSlot < 0 && fragmentSlot < 0)
            continue;
        const Resolved resolved = resolve(sampler);
        if (sampler.texture)
            sampler.texture->markUsed();
        if (vertexSlot >= 0)
            commandList.bindTexture(false, vertexSlot, resolved.texture, resolved.sampler);
        if (fragmentSlot >= 0)
            commandList.bindTexture(true, fragmentSlot, resolved.texture, resolved.sampler);
    }
}

void KRMetalShaderProgram::bindCompute(KRMtlComputeCommandEncoder& encoder, Stage stage)
{
    uploadConstants();
    if (m_constantsBuffer && m_readsGlobals[stage])
        encoder.setBuffer(m_constantsBuffer, m_constantsOffset, constantsSlot);
    for (Sampler& sampler : m_samplers) {
        const int slot = sampler.slots[stage];
        if (slot < 0)
            continue;
        const Resolved resolved = resolve(sampler);
        encoder.setTexture(resolved.texture, slot);
        if (slot <= 15)
            encoder.setSamplerState(resolved.sampler, slot);
    }
}

bool KRMetalShaderProgram::readsOnlyUntouched(Stage stage) const
{
    return std::none_of(m_samplers.begin(), m_samplers.end(), [stage](const Sampler& sampler) {
        return sampler.slots[stage] >= 0 && sampler.texture && !sampler.textureLiveness.expired() && sampler.texture->usedThisFrame();
    });
}

KRMetalShaderProgram::Resolved KRMetalShaderProgram::resolve(Sampler& sampler)
{
    if (sampler.texture && sampler.textureLiveness.expired()) {
        static std::set<std::string> reported;
        if (reported.insert(m_name + "/" + sampler.name).second)
            std::printf("[Metal] %s: %s was bound to a texture since destroyed; drawing with nothing there\n", m_name.c_str(),
                        sampler.name.c_str());
        sampler.texture = nullptr;
    }
    if (sampler.texture)
        return {sampler.texture->texture(), sampler.texture->sampler()};
    return {m_device.fallbackTextures().standIn(sampler.dimension, sampler.arrayed, sampler.depth, sampler.component),
            m_device.states().defaultSampler()};
}
