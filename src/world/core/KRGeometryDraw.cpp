// Drawing models: one instanced, indexed draw built from the model's layout and buffers, and the
// draws its owners need on top of it (full instanced draw, other programs, fur shells), plus the
// operations that feed instances, instance poses, CPU-posed vertices and foliage parts.
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"

#include "legacy/KRAnimationTexture.h"
#include "legacy/KRTexture.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "render/core/KRFurMaterial.h"
#include "render/core/KRFurSway.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace {

constexpr int kInstancePoseSlot = 2;
constexpr int kInstancePoseLocation = 11;
constexpr int kRestPositionLocation = 12;

// Moves every attribute at the location to the slot, offset 0, with the format.
void moveAttribute(KRRhiVertexLayout& layout, int location, int slot, KRRhiVertexFormat format)
{
    for (int i = 0; i < layout.attributeCount; ++i) {
        if (layout.attributes[i].location == location) {
            layout.attributes[i] = {location, slot, 0, format};
        }
    }
}

void writeAnimationTextureUniforms(KRRhiShaderProgram& program, const KRAnimationTexture& texture, const char* sampler,
                                   int unit, const char* normalSampler, int normalUnit)
{
    texture.bind(program, sampler, unit);
    if (texture.getNormalTexture() != nullptr) {
        texture.bindNormals(program, normalSampler, normalUnit);
    }
}

} // namespace

void KRGeometry::drawThrough(ShaderProgram& program, int instances, bool tessellate, const KRRhiFixedFunction* fixed)
{
    KRRhiDevice& device = requireDevice();
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout = vertexLayout;
    desc.topology = topologyFor(tessellate);
    if (instancePoseBuffer) {
        moveAttribute(desc.layout, kInstancePoseLocation, kInstancePoseSlot, KRRhiVertexFormat::Float4);
        desc.layout.buffers[kInstancePoseSlot] = {16, KRRhiPerInstance};
        desc.layout.bufferCount = std::max(desc.layout.bufferCount, kInstancePoseSlot + 1);
    }
    const bool restSlotUsed = externalPose && restPositionBuffer;
    const int restSlot = instancePoseBuffer ? 3 : 2;
    if (restSlotUsed) {
        moveAttribute(desc.layout, kRestPositionLocation, restSlot, KRRhiVertexFormat::Float3);
        desc.layout.buffers[restSlot] = {12, KRRhiPerVertex};
        desc.layout.bufferCount = std::max(desc.layout.bufferCount, restSlot + 1);
    }
    if (fixed != nullptr) {
        desc.fixedFunction = *fixed;
    }
    KRRhiCommandList& cmd = device.cmd();
    cmd.setPipeline(device.pipeline(desc));
    cmd.setVertexBuffer(0, *drawVertexBuffer);
    cmd.setVertexBuffer(1, *instanceBuffer);
    if (instancePoseBuffer) {
        cmd.setVertexBuffer(kInstancePoseSlot, *instancePoseBuffer);
    }
    if (restSlotUsed) {
        cmd.setVertexBuffer(restSlot, *restPositionBuffer);
    }
    cmd.setIndexBuffer(*drawIndexBuffer, KRRhiIndexFormat::UInt32);
    cmd.drawIndexed(static_cast<int>(indices.size()), instances, 0, 0);
}

void KRGeometry::DrawRaw(ShaderProgram& program, int instances, const KRRhiFixedFunction* fixed)
{
    drawThrough(program, instances, false, fixed);
}

void KRGeometry::bindBaseTexture(ShaderProgram& program)
{
    // A model without any texture draws with whatever unit 0 holds.
    if (KRTexture* base = overrideTexture ? overrideTexture.get() : texture.get()) {
        base->bind(program, "basic_texture", KRObjectProgramUnits::albedo);
    }
}

void KRGeometry::DrawNaked(ShaderProgram& program, const KRRhiFixedFunction* fixed)
{
    bindBaseTexture(program);
    drawThrough(program, 1, &program == shader.get(), fixed);
}

void KRGeometry::Draw()
{
    DrawNaked(*shader, nullptr);
}

void KRGeometry::writeAnimationUniforms(ShaderProgram& program, bool crossFade)
{
    KRRhiShaderProgram& native = *program.program;
    if (!animationTexture) {
        native.setBool("useAnimation", false);
        native.setBool("useAnimatedNormals", false);
        return;
    }
    native.setBool("useAnimation", true);
    writeAnimationTextureUniforms(native, *animationTexture, "animationTexture", 6, "animationNormalTexture", 8);
    native.setFloat("animationFrameA", animationFrameA);
    native.setFloat("animationFrameB", animationFrameB);
    native.setFloat("animationBlend", animationBlend);
    native.setInt("animationNumVertices", static_cast<int>(vertices.size()));
    native.setFloat("animationScale", animationScale);
    native.setBool("useAnimatedNormals", animationTexture->getNormalTexture() != nullptr);
    if (!crossFade) {
        return;
    }
    if (prevAnimationTexture && crossFadeBlend > 0.0f) {
        native.setBool("useCrossFade", true);
        writeAnimationTextureUniforms(native, *prevAnimationTexture, "prevAnimationTexture", 7, "prevAnimationNormalTexture", 9);
        native.setFloat("prevAnimationFrameA", prevAnimationFrameA);
        native.setFloat("prevAnimationFrameB", prevAnimationFrameB);
        native.setFloat("prevAnimationBlend", prevAnimationBlend);
        native.setFloat("crossFadeBlend", crossFadeBlend);
    } else {
        native.setBool("useCrossFade", false);
        native.setFloat("crossFadeBlend", 0.0f);
    }
}

void KRGeometry::writeHitAndHighlightUniforms(ShaderProgram& program)
{
    KRRhiShaderProgram& native = *program.program;
    const double now = krClockSeconds();
    native.setFloat("hitFlash", hitFlashAt(now));
    native.setVec3("hitSquash", hitSquashAt(now));
    native.setBool("useInstancePose", useInstancePose);
    native.setBool("debugMortalFaces", s_debug_mortal_faces);
    native.setFloat("mortalHighlight", s_mortal_highlight);
    native.setFloat("armorHlPen", armorHlPen);
    native.setFloat("armorHlArmor", armorHlArmor);
    native.setFloat("armorHlMortal", armorHlMortal);
    native.setFloat("armorHlMapMax", armorHlMapMax);
    native.setBool("armorHlMortalOnly", armorHlMortalOnly);
}

void KRGeometry::DrawInstances(const KRRhiFixedFunction* fixed)
{
    ShaderProgram& program = *shader;
    bindBaseTexture(program);
    bindCompanionMaps(&program);
    program.program->setFloat("spawnTime", spawnTime);
    writePoseUniforms();
    writeHitAndHighlightUniforms(program);
    uploadBulletImpacts(&program);
    bindWoundAtlases(program);
    writeAnimationUniforms(program, true);
    drawThrough(program, instanceCount, true, fixed);
}

void KRGeometry::DrawInstancesWithShader(ShaderProgram* program, const KRRhiFixedFunction* fixed)
{
    ShaderProgram& used = program != nullptr ? *program : *shader;
    bindBaseTexture(used);
    bindCompanionMaps(&used);
    writeAnimationUniforms(used, false);
    drawThrough(used, instanceCount, program == nullptr, fixed);
}

void KRGeometry::DrawFurShells(const KRRhiFixedFunction* fixed, float distance, bool sway)
{
    const KRFurMaterial* fur = texture ? texture->furMaterial.get() : nullptr;
    if (fur == nullptr || !KRTexture::s_hdSurfaceMaterials || !shader || instanceCount < 1 || s_shaderDevice == nullptr ||
        s_shaderDevice->backend() == KRRhiBackend::d3d11) {
        return;
    }
    const int shells = fur->shellsAt(distance);
    if (shells < 1) {
        return;
    }
    KRProfileScope scope("Character_FurShells");
    glm::vec3 swayVector(0.0f);
    if (sway && !instanceMatrices.empty()) {
        if (!furSway) {
            furSway = std::make_unique<KRFurSway>();
        }
        const glm::mat4& body = instanceMatrices.front();
        swayVector = furSway->step(glm::vec3(body[3]), glm::mat3(body), krClockSeconds()) * fur->sway;
    }
    KRRhiShaderProgram& native = *shader->program;
    native.setVec3("uFurSway", swayVector);
    native.setFloat("uFurWind", sway ? fur->wind : 0.0f);
    for (int k = 1; k <= shells; ++k) {
        native.setFloat("uFurShell", static_cast<float>(k) / static_cast<float>(shells));
        drawThrough(*shader, instanceCount, true, fixed);
    }
    native.setFloat("uFurShell", 0.0f);
    native.setVec3("uFurSway", glm::vec3(0.0f));
    native.setFloat("uFurWind", 0.0f);
}

void KRGeometry::UpdateInstances(std::vector<glm::mat4> matrices)
{
    instanceCount = static_cast<std::int32_t>(matrices.size());
    instanceBuffer->write(matrices.empty() ? nullptr : matrices.data(), matrices.size() * sizeof(glm::mat4));
    instanceMatrices = std::move(matrices);
}

void KRGeometry::UpdateInstancePoses(const std::vector<glm::vec4>& poses)
{
    if (!instancePoseBuffer) {
        instancePoseBuffer = requireDevice().createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "Geometry instance poses");
    }
    instancePoseBuffer->write(poses.empty() ? nullptr : poses.data(), poses.size() * sizeof(glm::vec4));
}

void KRGeometry::makeVertexBufferPrivate()
{
    if (ownsVertexBuffer || posedVertexBuffer) {
        return;
    }
    posedVertexBuffer = requireDevice().createBuffer({KRRhiVertexData, KRRhiBufferDynamic, vertices.size() * sizeof(Vertex)},
                                                     vertices.empty() ? nullptr : vertices.data(), "Geometry posed vertices");
    drawVertexBuffer = posedVertexBuffer.get();
}

void KRGeometry::setExternalPose(bool on)
{
    externalPose = on;
    if (!on) {
        return;
    }
    makeVertexBufferPrivate();
    if (!restPositionBuffer && !restPositions.empty() && restPositions.size() == vertices.size()) {
        restPositionBuffer = requireDevice().createBuffer({KRRhiVertexData, KRRhiBufferStatic, 12 * restPositions.size()},
                                                          restPositions.data(), "Geometry rest positions");
    }
    animationTexture.reset();
    prevAnimationTexture.reset();
    crossFadeBlend = 0.0f;
}

void KRGeometry::uploadPosedVertices(const std::vector<CarFace>& faces, const std::vector<glm::vec3>& positions)
{
    if (vertices.size() != 3 * faces.size()) {
        return;
    }
    if (!positions.empty()) {
        staticBounds = {glm::vec3(1.0e30f), glm::vec3(-1.0e30f)};
        for (const glm::vec3& p : positions) {
            staticBounds.first = glm::min(staticBounds.first, p);
            staticBounds.second = glm::max(staticBounds.second, p);
        }
    }
    const auto inRange = [&](std::int32_t index) { return index >= 0 && static_cast<std::size_t>(index) < positions.size(); };
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (const CarFace& face : faces) {
        if (inRange(face.v[0]) && inRange(face.v[1]) && inRange(face.v[2])) {
            const glm::vec3 n = calculateFaceNormal(positions[face.v[0]], positions[face.v[1]], positions[face.v[2]]);
            for (std::int32_t index : face.v) {
                normals[index] += n;
            }
        }
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const std::int32_t index = faces[i].v[k];
            if (!inRange(index)) {
                continue;
            }
            Vertex& vertex = vertices[3 * i + k];
            vertex.position = positions[index];
            const float length = glm::length(normals[index]);
            vertex.normal = length > 1.0e-6f ? normals[index] / length : glm::vec3(0.0f, 1.0f, 0.0f);
        }
    }
    writeVerticesToDrawBuffer();
}

int KRGeometry::applyFoliageParts(const std::vector<KRFoliageWeights::Part>& parts)
{
    if (parts.size() != vertices.size() || drawVertexBuffer == nullptr || parts.empty()) {
        return 0;
    }
    int changed = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].painted) {
            continue;
        }
        vertices[i].foliagePart = {parts[i].give, parts[i].need};
        vertices[i].foliage.x = std::max(vertices[i].foliage.x, parts[i].sway);
        ++changed;
    }
    if (changed > 0) {
        writeVerticesToDrawBuffer();
    }
    return changed;
}

std::uint32_t KRGeometry::getFaceFlagsByTriangleIndex(int triangle) const
{
    if (triangle < 0 || 3 * static_cast<std::size_t>(triangle) >= indices.size()) {
        return 0;
    }
    const std::uint32_t v = indices[3 * triangle];
    return v < vertices.size() ? vertices[v].flags : 0;
}

glm::mat4 KRGeometry::GetWorldTransform(std::size_t instance) const
{
    if (instance >= instanceMatrices.size()) {
        return glm::mat4(1.0f);
    }
    glm::mat4 m = instanceMatrices[instance];
    for (int column = 0; column < 3; ++column) {
        m[column] *= characterScale;
    }
    return m;
}
