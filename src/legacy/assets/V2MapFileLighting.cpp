// What the map does right after reading (border repair, landings, first-game fog and water),
// its landing positions, and the classic object shadows baked into its light maps.
#include "legacy/assets/V2MapFile.h"

#include "legacy/assets/V2MapRscFile.h"
#include "render/core/HorizonColor.h"
#include "render/core/KRWaterBorderScrub.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

constexpr std::uint16_t kNoObject = 0xFFFF;
constexpr std::uint16_t kLanding = 0xFFFE;

// Lowers a light value by drop; a lowered value never goes below 32.
void darken(std::uint8_t& value, long long drop)
{
    if (drop <= 0) {
        return;
    }
    value = static_cast<std::uint8_t>(std::max<long long>(value - drop, 32));
}

// Raises an inverted (first-game) light value by add; a raised value never exceeds 56.
void brightenInverted(std::uint8_t& value, long long add)
{
    if (add <= 0) {
        return;
    }
    value = static_cast<std::uint8_t>(std::min<long long>(value + add, 56));
}

long long wholeDistance(long long dy, long long dx)
{
    const double y = static_cast<double>(dy);
    const double x = static_cast<double>(dx);
    return static_cast<long long>(std::sqrt(y * y + x * x));
}

// Strengths come from a resource file; beyond this any drop saturates a byte anyway.
long long boundedStrength(std::int32_t value)
{
    return std::clamp<long long>(value, -65536, 65536);
}

} // namespace

// ---------------------------------------------------------------- post-processing

void V2MapFile::postProcess(const std::weak_ptr<V2MapRscFile>& weakResources)
{
    const std::shared_ptr<V2MapRscFile> resources = weakResources.lock();
    if (!resources) {
        std::cout << "Cannot aquire reference to RSC for postProcess! RSC no longer loaded." << std::endl;
        throw std::runtime_error("Lost reference to RSC file during map build!");
    }
    const int fogChanged = krScrubFogBorderStripes(fogMap, halfSide);
    if (fogChanged > 0) {
        std::cout << "[Map] Fog map: " << fogChanged << " border cell(s) of a zone found nowhere inside them cleared"
                  << std::endl;
    }
    if (!isV1()) {
        std::vector<std::uint8_t> wet(static_cast<std::size_t>(cellCount));
        for (int i = 0; i < cellCount; ++i) {
            wet[i] = hasWaterAt(i) ? 1 : 0;
        }
        const int waterChanged = krScrubWaterBorderStripes(waterMap, wet, side, side);
        if (waterChanged > 0) {
            std::cout << "[Map] Water map: " << waterChanged
                      << " border vertices of a body found nowhere inside them given the body inside" << std::endl;
        }
    }
    collectLandings();
    if (isV1()) {
        floodV1Fog(*resources);
        giveV1ShallowBeds();
        levelV1WaterBodies();
    }
    baselineLightDusk = lightMapDusk;
    baselineLightDay = lightMapDay;
    baselineLightNight = lightMapNight;
}

void V2MapFile::floodV1Fog(const V2MapRscFile& resources)
{
    const RscFogZone& fog = resources.getFog(0);
    if (!(fog.altitude > 1.0f) || halfSide < 1) {
        return;
    }
    int count = 0;
    for (int r = 0; r <= halfSide - 2; ++r) {
        for (int c = 0; c <= halfSide - 2; ++c) {
            std::uint8_t& cell = fogMap[r * halfSide + c];
            if (cell != 0) {
                continue;
            }
            bool low = false;
            for (int y = 2 * r; y <= 2 * r + 2 && y < side && !low; ++y) {
                for (int x = 2 * c; x <= 2 * c + 2 && x < side && !low; ++x) {
                    low = heightMap[x + y * side] < fog.altitude;
                }
            }
            if (low) {
                cell = 1;
                ++count;
            }
        }
    }
    std::cout << "[Map] V1 flood fog: zone 1 (YBegin " << fog.altitude << (fog.danger != 0 ? ", lethal" : "")
              << ") assigned to " << count << " low-lying fog cells" << std::endl;
}

void V2MapFile::giveV1ShallowBeds()
{
    int count = 0;
    for (int i = 0; i < cellCount; ++i) {
        if ((v1FlagMap[i] & 0x80) == 0 && (v1TextureMap[i] == 0 || v1SecondaryTextureMap[i] == 0)) {
            const int level = heightMap[i] + 46;
            waterMap[i] = static_cast<std::uint8_t>(level >= 255 ? 255 : level);
            ++count;
        }
    }
    std::cout << "[Map] V1 water: " << count << " texture-only water tile(s) given a shallow bed" << std::endl;
}

void V2MapFile::levelV1WaterBodies()
{
    v1WaterLevelMap.assign(static_cast<std::size_t>(cellCount), 0);
    std::vector<int> candidate(static_cast<std::size_t>(cellCount), 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int i = x + y * side;
            if (v1HoldsWater(i)) {
                candidate[i] = static_cast<int>(getLowestHeight(x, y, true)) + 48;
            }
        }
    }
    std::vector<char> taken(static_cast<std::size_t>(cellCount), 0);
    std::vector<int> stack;
    std::vector<int> body;
    int bodies = 0;
    int moved = 0;
    for (int start = 0; start < cellCount; ++start) {
        if (candidate[start] <= 0 || taken[start]) {
            continue;
        }
        // Grow the body with an explicit stack: a body may span most of a map.
        body.clear();
        stack.assign(1, start);
        taken[start] = 1;
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            body.push_back(cell);
            const int cx = cell % side;
            const int cy = cell / side;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx;
                    const int ny = cy + dy;
                    if ((dx == 0 && dy == 0) || !insideMap(nx, ny)) {
                        continue;
                    }
                    const int next = nx + ny * side;
                    if (!taken[next] && candidate[next] > 0 && std::abs(candidate[next] - candidate[cell]) <= 3) {
                        taken[next] = 1;
                        stack.push_back(next);
                    }
                }
            }
        }
        std::map<int, int> frequency;
        for (int cell : body) {
            ++frequency[candidate[cell]];
        }
        int level = frequency.begin()->first;
        int best = 0;
        for (const auto& [value, count] : frequency) {
            if (count > best) {
                best = count;
                level = value;
            }
        }
        for (int cell : body) {
            v1WaterLevelMap[cell] = static_cast<std::uint8_t>(std::clamp(level, 1, 255));
            moved += candidate[cell] != level ? 1 : 0;
        }
        ++bodies;
    }
    std::cout << "[Map] V1 water: " << bodies << " body(ies) levelled, " << moved
              << " tile(s) moved to their body's level" << std::endl;
}

// ---------------------------------------------------------------- landings

void V2MapFile::collectLandings()
{
    for (int row = 1; row <= side - 2; ++row) {
        for (int column = 1; column <= side - 2; ++column) {
            if (objectMap[column + row * side] == kLanding) {
                landings.emplace_back(static_cast<float>(column), static_cast<float>(row));
            }
        }
    }
}

void V2MapFile::rebuildLandings()
{
    landings.clear();
    collectLandings();
    std::cout << "[V2MapFile] Rebuilt landings cache: found " << landings.size() << " spawn points" << std::endl;
}

glm::vec3 V2MapFile::landingPosition(int column, int row) const
{
    return {column * 16.0f + 8.0f, getHeightAt(row * side + column) + 14.5f, row * 16.0f + 8.0f};
}

glm::vec3 V2MapFile::getRandomLanding() const
{
    if (landings.empty()) {
        return landingPosition(side / 2, side / 2);
    }
    const int draw = landingRandom ? landingRandom() : std::rand();
    const glm::vec2& landing = landings[static_cast<std::size_t>(draw) % landings.size()];
    return landingPosition(static_cast<int>(landing.x), static_cast<int>(landing.y));
}

glm::vec3 V2MapFile::getLandingEye(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= landings.size()) {
        return landingPosition(side / 2, side / 2);
    }
    return landingPosition(static_cast<int>(landings[index].x), static_cast<int>(landings[index].y));
}

// ---------------------------------------------------------------- classic object shadows

void V2MapFile::applyClassicObjectShadows(const V2MapRscFile& resources)
{
    if (baselineLightDay.empty()) {
        std::cout << "[Classic Shadows] No baseline brightness snapshot; skipping bake." << std::endl;
        return;
    }
    lightMapDusk = baselineLightDusk;
    lightMapDay = baselineLightDay;
    lightMapNight = baselineLightNight;
    if (!isV1()) {
        bakeObjectShadows(resources, lightMapDay, +1, 128, false);
        bakeObjectShadows(resources, lightMapDusk, +1, 70, false);
        bakeObjectShadows(resources, lightMapNight, -1, 70, false);
    } else if (side > 2) {
        bakeObjectShadows(resources, lightMapDay, +1, 128, true);
    }
    classicShadowsBaked = true;
    std::cout << "[Classic Shadows] Baked classic object shadows into lightmap (" << side << "x" << side << ")."
              << std::endl;
}

namespace {

// The shadow-casting record of the object on a cell, or null.
const KRWorldModel::ObjectInfo* shadowInfoAt(const V2MapRscFile& resources, std::uint16_t object)
{
    if (object == kNoObject || object == kLanding || object >= resources.getWorldModelCount()) {
        return nullptr;
    }
    const KRWorldModel* model = resources.getWorldModel(object);
    return model ? model->getObjectInfo() : nullptr;
}

} // namespace

void V2MapFile::bakeObjectShadows(const V2MapRscFile& resources, std::vector<std::uint8_t>& light, int a, int divisor,
                                  bool inverted)
{
    if (light.size() != static_cast<std::size_t>(cellCount)) {
        return;
    }
    // Second-game light maps darken (never below 32); the inverted first-game map brightens
    // instead (never above 56), with its own contact and circle strengths.
    auto apply = [&](long long row, long long column, long long amount) {
        std::uint8_t& value = light[column + row * side];
        inverted ? brightenInverted(value, amount) : darken(value, amount);
    };
    const long long s = side;
    for (int i = 1; i <= side - 2; ++i) {
        for (int j = 1; j <= side - 2; ++j) {
            const KRWorldModel::ObjectInfo* info = shadowInfoAt(resources, objectMap[j + i * side]);
            if (info == nullptr) {
                continue;
            }
            const long long length = info->shadowLength;
            const long long strength = boundedStrength(info->shadowStrength);
            const long long k = length / divisor;
            if (k >= 1) {
                for (int r = -2; r <= 2; ++r) {
                    for (int c = -2; c <= 2; ++c) {
                        if (i + r < 0 || i + r >= side || j + c < 0 || j + c >= side) {
                            continue;
                        }
                        const long long dist = wholeDistance(-640 + 256 * (r + 2), -640 + 256 * (c + 2));
                        if (dist <= 256) {
                            apply(i + r, j + c, inverted ? (256 - dist) * (strength / 2) / 256 : 2 * strength * (256 - dist) / 256);
                        }
                    }
                }
                for (long long m = 1; m <= k - 1; ++m) {
                    const long long row = i + m * a;
                    const long long column = j + m * a;
                    if (row < 0 || column < 0 || row >= s || column >= s) {
                        break;   // the line only moves further out
                    }
                    apply(row, column, strength);
                }
            }
            const long long radius = info->shadowCircleRadius;
            if (radius <= 0) {
                continue;
            }
            const long long circleStrength = boundedStrength(info->shadowCircleStrength) * (inverted ? 1 : 4);
            const long long g = 2LL * a * length;
            const long long cy = 256LL * i + g + 128;
            const long long cx = 256LL * j + g + 128;
            const long long e = radius / 128;
            const long long rowFirst = std::max(cy / 256 - e - 1, 0LL), rowLast = std::min(cy / 256 + e + 1, s - 1);
            const long long colFirst = std::max(cx / 256 - e - 1, 0LL), colLast = std::min(cx / 256 + e + 1, s - 1);
            for (long long row = rowFirst; row <= rowLast; ++row) {
                for (long long column = colFirst; column <= colLast; ++column) {
                    const long long dist = wholeDistance(256 * row - cy, 256 * column - cx);
                    if (dist <= 2 * radius) {
                        apply(row, column, circleStrength * (2 * radius - dist) / (2 * radius));
                    }
                }
            }
        }
    }
}

void V2MapFile::clearClassicObjectShadows()
{
    if (!classicShadowsBaked || baselineLightDay.empty()) {
        return;
    }
    lightMapDusk = baselineLightDusk;
    lightMapDay = baselineLightDay;
    lightMapNight = baselineLightNight;
    classicShadowsBaked = false;
}

std::vector<std::uint8_t> V2MapFile::getClassicLightmap(int timeOfDay) const
{
    if (isV1()) {
        std::vector<std::uint8_t> bright(lightMapDay.size());
        std::transform(lightMapDay.begin(), lightMapDay.end(), bright.begin(),
                       [](std::uint8_t b) { return static_cast<std::uint8_t>(std::clamp(256 - 4 * b, 0, 255)); });
        return bright;
    }
    return timeOfDay == 1 ? lightMapDusk : timeOfDay == 2 ? lightMapNight : lightMapDay;
}

std::vector<std::uint8_t> V2MapFile::getClassicShadowModulator(int timeOfDay) const
{
    const bool dusk = !isV1() && timeOfDay == 1;
    const bool night = !isV1() && timeOfDay == 2;
    const std::vector<std::uint8_t>& current = dusk ? lightMapDusk : night ? lightMapNight : lightMapDay;
    const std::vector<std::uint8_t>& baseline = dusk ? baselineLightDusk : night ? baselineLightNight : baselineLightDay;
    if (!classicShadowsBaked || current.empty() || baseline.empty() || current.size() != baseline.size()) {
        return {};
    }
    const float k = isV1() ? 4.0f : 1.0f;
    std::vector<std::uint8_t> modulator(current.size());
    for (std::size_t i = 0; i < current.size(); ++i) {
        const int delta = isV1() ? current[i] - baseline[i] : baseline[i] - current[i];
        modulator[i] = static_cast<std::uint8_t>(std::clamp(255 - static_cast<int>(k * delta * 1.8f), 0, 255));
    }
    return modulator;
}
