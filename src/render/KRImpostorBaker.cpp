#include "render/KRImpostorBaker.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <stb_image_write.h>

namespace {

using Pixels = std::vector<std::uint8_t>;

// Share of texels whose alpha, scaled, passes half.
float coverage(const Pixels& rgba, float scale)
{
    const std::size_t texels = rgba.size() / 4;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < texels; ++i) {
        covered += std::min(rgba[i * 4 + 3] * scale, 255.0f) > 127.0f ? 1 : 0;
    }
    return texels > 0 ? static_cast<float>(covered) / static_cast<float>(texels) : 0.0f;
}

// The next level: each texel the alpha-weighted mean colour of four and their mean alpha.
Pixels reduce(const Pixels& source, int side)
{
    const int half = side / 2;
    Pixels out(static_cast<std::size_t>(half) * half * 4, 0);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            float weights = 0.0f, colour[3] = {0.0f, 0.0f, 0.0f};
            for (const auto& [dx, dy] : {std::pair(0, 0), std::pair(1, 0), std::pair(0, 1), std::pair(1, 1)}) {
                const std::uint8_t* p = &source[(static_cast<std::size_t>(2 * y + dy) * side + 2 * x + dx) * 4];
                const float w = p[3] / 255.0f;
                weights += w;
                for (int c = 0; c < 3; ++c) {
                    colour[c] += p[c] * w;
                }
            }
            std::uint8_t* q = &out[(static_cast<std::size_t>(y) * half + x) * 4];
            for (int c = 0; c < 3 && weights > 0.0f; ++c) {
                q[c] = static_cast<std::uint8_t>(colour[c] / weights);
            }
            q[3] = static_cast<std::uint8_t>(std::min(weights * 0.25f * 255.0f + 0.5f, 255.0f));
        }
    }
    return out;
}

// Scales the level's alpha by the factor in [1, 8] that brings its coverage to the target.
void restoreCoverage(Pixels& level, float target)
{
    float low = 1.0f, high = 8.0f;
    for (int probe = 0; probe < 10; ++probe) {
        const float p = (low + high) / 2.0f;
        (coverage(level, p) < target ? low : high) = p;
    }
    const float k = (low + high) / 2.0f;
    for (std::size_t i = 3; i < level.size(); i += 4) {
        level[i] = static_cast<std::uint8_t>(std::min(level[i] * k, 255.0f));
    }
}

std::unique_ptr<KRRhiTexture> impostorTexture(KRRhiDevice& device, int size)
{
    KRRhiTextureDesc desc;
    desc.width = desc.height = size;
    desc.mipLevels = 0;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    desc.sampler.minFilter = desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = 2;
    desc.sampler.wrapS = desc.sampler.wrapT = 1;
    desc.sampler.wrapR = 0;
    auto texture = device.createTexture(desc, "Impostor");
    texture->upload(0, 0, nullptr, KRRhiMipSizeBytes(KRRhiFormat::RGBA8, size, size));
    return texture;
}

// The orthographic side view over the model's box, seen from +Z, its top at the bottom row.
glm::mat4 sideView(const KRGeometry::Bounds& bounds)
{
    const auto& [low, high] = bounds;
    const float hx = std::max((high.x - low.x) / 2.0f, 0.001f), hy = std::max((high.y - low.y) / 2.0f, 0.001f);
    const float reach = 4.0f * std::max(high.z - low.z, 1.0f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-(low.x + high.x) / 2.0f, -(low.y + high.y) / 2.0f, 0.0f));
    return glm::orthoRH_NO(-hx, hx, hy, -hy, -reach, reach) * view;
}

void drawModel(KRRhiDevice& device, ShaderProgram& program, KRGeometry& geometry, KRRhiTexture& texture)
{
    KRRhiRenderTargetDesc targetDesc;
    targetDesc.colorCount = 1;
    targetDesc.color[0].texture = &texture;
    targetDesc.depthFormat = KRRhiFormat::Depth32F;
    const auto target = device.createRenderTarget(targetDesc, "Impostor bake");
    KRRhiPassDesc pass;
    pass.target = target.get();
    pass.color[0].load = KRRhiLoadClear;
    pass.depth.load = KRRhiLoadClear;
    pass.label = "Impostor bake";
    device.cmd().beginPass(pass);
    program.program->setMat4("uViewProj", sideView(geometry.GetAabbBounds()));
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.cull = 0;
    geometry.DrawNaked(program, &state);
    device.cmd().endPass();
}

void dumpLevelZero(KRRhiTexture& texture, int size, int index)
{
    const char* folder = std::getenv("KR_DUMP_IMPOSTORS");
    if (!folder) {
        return;
    }
    Pixels pixels(static_cast<std::size_t>(size) * size * 4, 0);
    texture.readbackRGBA8(0, 0, pixels.data(), pixels.size());
    char path[512];
    std::snprintf(path, sizeof path, "%s/impostor_%02d.png", folder, index);
    stbi_write_png(path, size, size, 4, pixels.data(), size * 4);
}

} // namespace

void KRImpostorBaker::buildAlphaWeightedMips(KRRhiTexture& texture, int size)
{
    Pixels level(static_cast<std::size_t>(size) * size * 4, 0);
    texture.readbackRGBA8(0, 0, level.data(), level.size());
    const float target = coverage(level, 1.0f);
    int last = 0;
    for (int side = size; side >= 2; side /= 2) {
        level = reduce(level, side);
        if (target > 0.0f) {
            restoreCoverage(level, target);
        }
        texture.upload(++last, 0, level.data(), level.size());
        if (side < 4) {
            break;
        }
    }
    KRRhiSamplerDesc sampler = texture.desc().sampler;
    sampler.maxLevel = last;
    texture.setSampler(sampler);
}

int KRImpostorBaker::bakeAll(KRRhiDevice& device, V2MapRscFile* resources, int size, const std::string& shaderFolder)
{
    const int count = resources ? resources->getWorldModelCount() : 0;
    if (count < 1) {
        return 0;
    }
    const KRRhiBoundTarget saved = device.cmd().boundTarget();
    std::unique_ptr<ShaderProgram> program;
    try {
        const std::filesystem::path folder(shaderFolder);
        program = std::make_unique<ShaderProgram>(device, (folder / "impostor_bake.vs").string(),
                                                  (folder / "impostor_bake.fs").string(), std::string(), std::string());
    } catch (const std::exception& error) {
        std::cout << "[Impostor] Shader unavailable, skipping bake: " << error.what() << "\n";
        return 0;
    }
    int baked = 0;
    for (int index = 0; index < count; ++index) {
        KRWorldModel* model = resources->getWorldModel(index);
        KRGeometry* geometry = model ? model->getGeometry() : nullptr;
        const std::shared_ptr<KRTexture> skin = geometry ? geometry->getTexture() : nullptr;
        if (!geometry || !model->getFarGeometry() || !skin) {
            continue;
        }
        auto texture = impostorTexture(device, size);
        program->program->setInt("basic_texture", 0);
        drawModel(device, *program, *geometry, *texture);
        buildAlphaWeightedMips(*texture, size);
        dumpLevelZero(*texture, size, index);
        model->getFarGeometry()->setImpostorTexture(std::move(texture), !skin->isHDApplied());
        model->impostorReady = true;
        ++baked;
    }
    device.cmd().rebindTarget(saved);
    std::cout << "[Impostor] Baked " << baked << "/" << count << " billboard impostors at " << size << "x" << size << "\n";
    return baked;
}
