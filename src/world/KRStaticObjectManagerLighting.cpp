// Lighting the static objects: the tower's light and lamp grids uploaded as float textures, and
// the flashlight sent to the models' program.
#include <algorithm>

#include "render/core/KRFlashlightState.h"
#include "rhi/ShaderProgram.h"
#include "world/KRGLTFModel.h"
#include "world/KRLightGrid.h"
#include "world/KRStaticObjectManager.h"

namespace {

constexpr int kFlashlightShadowUnit = 5;
// The flashlight angles are converted with a five-digit pi, as its programs expect.
constexpr float kFlashlightRadiansPerDegree = 3.14159f / 180.0f;

// Cell i at texel i·k, and with a second list its cell i at texel i·k + 1.
std::vector<glm::vec4> gridTexels(const KRLightGrid& grid, int perCell)
{
    const std::size_t count = std::size_t(grid.size) * std::size_t(grid.size);
    std::vector<glm::vec4> texels(count * std::size_t(perCell), glm::vec4(0.0f));
    for (std::size_t i = 0; i < count && i < grid.cells.size(); ++i) {
        texels[i * perCell] = grid.cells[i];
        if (perCell == 2 && i < grid.secondCells.size()) texels[i * 2 + 1] = grid.secondCells[i];
    }
    return texels;
}

std::vector<glm::vec4> roomTexels(const KRLightGrid& grid)
{
    const std::size_t count = std::size_t(grid.size) * std::size_t(grid.size);
    std::vector<glm::vec4> texels(count, glm::vec4(0.0f));
    std::copy_n(grid.rooms.begin(), std::min(count, grid.rooms.size()), texels.begin());
    return texels;
}

void uploadWhole(KRRhiTexture& texture, const std::vector<glm::vec4>& texels)
{
    texture.upload(0, 0, texels.data(), texels.size() * sizeof(glm::vec4));
}

} // namespace

std::unique_ptr<KRRhiTexture> KRStaticObjectManager::gridTexture(std::unique_ptr<KRRhiTexture> current, int width,
                                                                 int height, const std::string& name)
{
    if (current && current->desc().width == width && current->desc().height == height) return current;
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA32F;
    desc.width = width;
    desc.height = height;
    desc.sampler.minFilter = 0;
    desc.sampler.magFilter = 0;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = 1;
    desc.sampler.wrapT = 1;
    return m_device.createTexture(desc, name.c_str());
}

void KRStaticObjectManager::syncGrid(GridOnDevice& g, const std::string& name)
{
    if (!g.grid || g.grid->size < 1) {
        g.texture.reset();
        g.roomsTexture.reset();
        g.syncedGrid = nullptr;
        return;
    }
    const KRLightGrid& grid = *g.grid;
    if (g.syncedGrid == &grid && g.syncedVersion == grid.version) return;
    const int perCell = grid.secondCells.empty() ? 1 : 2;
    g.texture = gridTexture(std::move(g.texture), grid.size * perCell, grid.size, name);
    if (g.texture) uploadWhole(*g.texture, gridTexels(grid, perCell));
    if (grid.rooms.empty()) {
        g.roomsTexture.reset();
    } else {
        g.roomsTexture = gridTexture(std::move(g.roomsTexture), grid.size, grid.size, name + " rooms");
        if (g.roomsTexture) uploadWhole(*g.roomsTexture, roomTexels(grid));
    }
    g.syncedGrid = &grid;
    g.syncedVersion = grid.version;
}

void KRStaticObjectManager::setFlashlightParameters(const KRFlashlightState* flashlight)
{
    const std::shared_ptr<ShaderProgram> shader = KRGLTFModel::getShader();
    if (m_entries.empty() || !shader) return;
    KRRhiShaderProgram& uniforms = *shader->program;
    uniforms.setBool("enableFlashlight", flashlight != nullptr);
    if (!flashlight) return;
    uniforms.setMat4("flashlightSpaceMatrix", flashlight->spaceMatrix);
    uniforms.setVec3("flashlightPosition", flashlight->position);
    uniforms.setVec3("flashlightDirection", flashlight->direction);
    uniforms.setVec3("flashlightRight", flashlight->right);
    uniforms.setFloat("flashlightBeamSeparation", flashlight->beamSeparation);
    uniforms.setFloat("flashlightConvergence", flashlight->convergence);
    uniforms.setFloat("flashlightConeAngle", flashlight->coneAngleDegrees * kFlashlightRadiansPerDegree);
    uniforms.setFloat("flashlightOuterAngle", flashlight->outerAngleDegrees * kFlashlightRadiansPerDegree);
    uniforms.setFloat("flashlightRange", flashlight->range);
    uniforms.setFloat("flashlightBrightness", flashlight->brightness);
    uniforms.setVec3("flashlightColor", flashlight->colour);
    uniforms.setInt("flashlightShadowMap", kFlashlightShadowUnit);
    if (flashlight->shadowMap) uniforms.bindTexture("flashlightShadowMap", flashlight->shadowMap);
}
