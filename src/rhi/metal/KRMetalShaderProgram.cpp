#include "rhi/metal/KRMetalShaderProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "rhi/KRRhiShaderArtefacts.h"
#include "rhi/metal/KRMetalBuffer.h"
#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalTexture.h"
#include "rhi/metal/KRMetalTopLevelAS.h"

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

std::string_view nameBeforeIndex(std::string_view name)
{
    return name.substr(0, name.find('['));
}

// The fragment stage's argument buffer description, null when it has none.
const nlohmann::json* argumentBufferOf(const nlohmann::json& metal)
{
    const nlohmann::json* fragment = objectIn(metal, "fs");
    return fragment ? objectIn(*fragment, "argumentBuffer") : nullptr;
}

// Every binding of exactly that name records the object and its liveness.
template <typename Binding, typename Bound>
void bindByName(std::vector<Binding>& bindings, std::string_view name, Bound* bound)
{
    for (Binding& binding : bindings) {
        if (binding.name != name)
            continue;
        binding.bound = bound;
        binding.liveness = bound ? bound->liveness() : std::weak_ptr<const int>();
    }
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
    if (!m_functions[vertexSide()])
        throw std::runtime_error("[Metal] no vertex function in the library for " + m_name);
    readSamplers(variant, *metal);
    if (m_functions[fragmentStage] && argumentBufferOf(*metal))
        m_argumentEncoder = m_functions[fragmentStage]->newArgumentEncoder(argumentBufferSlot);
    readInputs(variant);
    readFragmentBuffers(variant, *metal);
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
        const nlohmann::json* argumentBuffer = argumentBufferOf(metal);
        const nlohmann::json* argumentTextures = argumentBuffer ? objectIn(*argumentBuffer, "textures") : nullptr;
        if (const nlohmann::json* entry = argumentTextures ? objectIn(*argumentTextures, sampler.name.c_str()) : nullptr) {
            sampler.argumentTextureSlot = entry->value("texture", -1);
            sampler.argumentSamplerSlot = entry->value("sampler", -1);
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

void KRMetalShaderProgram::readFragmentBuffers(const nlohmann::json& variant, const nlohmann::json& metal)
{
    const nlohmann::json* fragment = objectIn(metal, "fs");
    const nlohmann::json* buffers = fragment ? objectIn(*fragment, "buffers") : nullptr;
    if (!buffers)
        return;
    const auto readInto = [&](const char* key, auto& bindings) {
        const auto entries = variant.find(key);
        if (entries == variant.end() || !entries->is_array())
            return;
        for (const nlohmann::json& entry : *entries) {
            const std::string name = entry.value("name", std::string());
            if (buffers->contains(name))
                bindings.push_back({name, buffers->value(name, -1), nullptr, {}});
        }
    };
    readInto("accelerationStructures", m_scenes);
    readInto("storageBuffers", m_storage);
}

bool KRMetalShaderProgram::hasUniform(std::string_view name) const
{
    if (m_constants.member(name))
        return true;
    const std::string_view samplerName = nameBeforeIndex(name);
    for (const Sampler& sampler : m_samplers) {
        if (sampler.name == samplerName)
            return true;
    }
    return false;
}

void KRMetalShaderProgram::bindTexture(std::string_view name, KRRhiTexture* texture)
{
    const std::string_view samplerName = nameBeforeIndex(name);
    for (Sampler& sampler : m_samplers) {
        if (sampler.name != samplerName)
            continue;
        auto* metalTexture = static_cast<KRMetalTexture*>(texture);
        sampler.texture = metalTexture;
        sampler.textureLiveness = metalTexture ? metalTexture->liveness() : std::weak_ptr<const int>();
        return;
    }
}

void KRMetalShaderProgram::bindAccelerationStructure(std::string_view name, KRRhiTopLevelAS* structure)
{
    bindByName(m_scenes, name, static_cast<KRMetalTopLevelAS*>(structure));
}

void KRMetalShaderProgram::bindStorageBuffer(std::string_view name, KRRhiBuffer* buffer)
{
    bindByName(m_storage, name, static_cast<KRMetalBuffer*>(buffer));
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
    uploadConstants();
    if (m_constantsBuffer) {
        if (m_readsGlobals[vertexSide()])
            commandList.bindBuffer(false, constantsSlot, m_constantsBuffer, m_constantsOffset);
        if (m_readsGlobals[fragmentStage])
            commandList.bindBuffer(true, constantsSlot, m_constantsBuffer, m_constantsOffset);
    }
    KRMetalDevice::UploadSlice arguments;
    if (m_argumentEncoder) {
        arguments = m_device.upload(m_argumentEncoder->encodedLength(), std::max<std::uint64_t>(m_argumentEncoder->alignment(), constantAlignment));
        m_argumentEncoder->setArgumentBuffer(arguments.buffer, arguments.offset);
    }
    bindSamplers(commandList);
    if (arguments.buffer)
        commandList.bindBuffer(true, argumentBufferSlot, arguments.buffer, arguments.offset);
    bindFragmentBuffers(commandList);
}

void KRMetalShaderProgram::bindSamplers(KRMetalCommandList& commandList)
{
    for (Sampler& sampler : m_samplers) {
        const int vertexSlot = sampler.slots[vertexSide()];
        const int fragmentSlot = sampler.slots[fragmentStage];
        const bool inArgumentBuffer = m_argumentEncoder && sampler.argumentTextureSlot >= 0;
        if (vertexSlot < 0 && fragmentSlot < 0 && !inArgumentBuffer)
            continue;
        const Resolved resolved = resolve(sampler);
        if (sampler.texture)
            sampler.texture->markUsed();
        if (vertexSlot >= 0)
            commandList.bindTexture(false, vertexSlot, resolved.texture, resolved.sampler);
        if (fragmentSlot >= 0)
            commandList.bindTexture(true, fragmentSlot, resolved.texture, resolved.sampler);
        if (inArgumentBuffer) {
            m_argumentEncoder->setTexture(resolved.texture, sampler.argumentTextureSlot);
            if (sampler.argumentSamplerSlot >= 0)
                m_argumentEncoder->setSamplerState(resolved.sampler, sampler.argumentSamplerSlot);
            commandList.useResource(resolved.texture, KRMtlRenderStageFragment);
        }
    }
}

void KRMetalShaderProgram::bindFragmentBuffers(KRMetalCommandList& commandList)
{
    for (SceneBinding& scene : m_scenes) {
        const bool alive = scene.bound && !scene.liveness.expired();
        commandList.bindScene(scene.slot, alive ? *scene.bound : m_device.emptyScene());
    }
    for (StorageBinding& storage : m_storage) {
        const KRMetalBuffer::Binding binding =
            storage.bound && !storage.liveness.expired() ? storage.bound->binding() : KRMetalBuffer::Binding{};
        if (binding.buffer)
            commandList.bindBuffer(true, storage.slot, binding.buffer, binding.offset);
        else
            commandList.bindBuffer(true, storage.slot, m_device.zeroBuffer(), 0);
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

void KRMetalShaderProgram::markSampled(Stage stage)
{
    for (Sampler& sampler : m_samplers) {
        if (sampler.slots[stage] >= 0 && sampler.texture && !sampler.textureLiveness.expired())
            sampler.texture->markUsed();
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

void KRMetalShaderProgram::dump() const
{
    std::printf("[Metal] program %s: %zu bytes of constants%s\n", m_name.c_str(), m_constants.bytes.size(), m_tessellated ? ", tessellated" : "");
    m_constants.dump("[Metal]   ");
    for (const Sampler& sampler : m_samplers) {
        const bool bound = sampler.texture && !sampler.textureLiveness.expired();
        std::printf("[Metal]   sampler %s vs %d fs %d ab %d %s\n", sampler.name.c_str(), sampler.slots[vertexSide()], sampler.slots[fragmentStage],
                    sampler.argumentTextureSlot, bound ? sampler.texture->label().c_str() : "UNBOUND");
    }
}
