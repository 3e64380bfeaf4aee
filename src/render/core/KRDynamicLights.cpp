#include "render/core/KRDynamicLights.h"

#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

std::vector<KRLightSource> KRDynamicLights::g_held;
bool KRDynamicLights::g_dirty = false;
glm::vec3 KRDynamicLights::g_cameraPos{0.0f};
int KRDynamicLights::g_count = 0;
std::array<glm::vec3, KRDynamicLights::kMaxSelected> KRDynamicLights::g_pos{};
std::array<glm::vec3, KRDynamicLights::kMaxSelected> KRDynamicLights::g_dir{};
std::array<glm::vec3, KRDynamicLights::kMaxSelected> KRDynamicLights::g_color{};
std::array<glm::vec4, KRDynamicLights::kMaxSelected> KRDynamicLights::g_params{};

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

float kindCode(const KRLightSource& light)
{
    if (light.kind == 1) {
        return 1.0f;
    }
    return light.castsShadow ? 2.0f : 0.0f;
}

} // namespace

void KRDynamicLights::add(KRLightSource light)
{
    if (!(light.intensity > 0.0f) || !(light.range > 0.0f)) {
        return;
    }
    const float length = glm::length(light.direction);
    light.direction = length > 1e-6f ? light.direction / length : glm::vec3(0.0f, 0.0f, -1.0f);
    light.innerConeDegrees = std::max(light.innerConeDegrees, 0.0f);
    light.outerConeDegrees = std::max(light.outerConeDegrees, light.innerConeDegrees + 0.01f);
    g_held.push_back(light);
    g_dirty = true;
}

void KRDynamicLights::clear()
{
    if (!g_held.empty()) {
        g_held.clear();
        g_dirty = true;
    }
}

float KRDynamicLights::score(const KRLightSource& light, const glm::vec3& viewer)
{
    const float distance = glm::length(light.position - viewer);
    return light.intensity * light.range / std::max(distance - light.range, 1.0f);
}

void KRDynamicLights::select()
{
    if (!g_dirty) {
        return;
    }
    g_dirty = false;
    const int count = std::min<int>(static_cast<int>(g_held.size()), kMaxSelected);
    g_count = count;
    if (count == 0) {
        return;
    }
    // Keeps the best `count` in descending order; a later light displaces a chosen one only when
    // strictly brighter, so among equal scores earlier lights win.
    std::vector<std::pair<float, int>> chosen;
    chosen.reserve(count + 1);
    for (int i = 0; i < static_cast<int>(g_held.size()); ++i) {
        const float s = score(g_held[i], g_cameraPos);
        if (static_cast<int>(chosen.size()) == count && !(s > chosen.back().first)) {
            continue;
        }
        const auto at = std::find_if(chosen.begin(), chosen.end(), [&](const auto& entry) { return s > entry.first; });
        chosen.insert(at, {s, i});
        if (static_cast<int>(chosen.size()) > count) {
            chosen.pop_back();
        }
    }
    for (int i = 0; i < count; ++i) {
        const KRLightSource& light = g_held[chosen[i].second];
        g_pos[i] = light.position;
        g_dir[i] = light.direction;
        g_color[i] = light.color * light.intensity;
        g_params[i] = {light.range, std::cos(light.innerConeDegrees * kDegreesToRadians),
                       std::cos(light.outerConeDegrees * kDegreesToRadians), kindCode(light)};
    }
}

void KRDynamicLights::writeSelection(KRRhiShaderProgram& program)
{
    select();
    program.setInt("numDynamicLights", g_count);
    if (g_count > 0) {
        program.setVec3Array("dynLightPos[0]", g_pos.data(), g_count);
        program.setVec3Array("dynLightDir[0]", g_dir.data(), g_count);
        program.setVec3Array("dynLightColor[0]", g_color.data(), g_count);
        program.setVec4Array("dynLightParams[0]", g_params.data(), g_count);
    }
}
