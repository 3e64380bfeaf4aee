#include "render/KRWaterQuery.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

struct Swell {
    float directionX, directionZ;
    float waveNumber; // 2π ÷ wavelength
    float speed;      // radians per second
    float height;
    bool sharpened;   // crests narrowed by −0.12 cos 2a
};

// Wavelengths 440, 260, 150 and 90 units, longest first.
constexpr std::array<Swell, 4> kSwells{{
    {0.83f, 0.558f, 0.014279967f, 0.55f, 8.0f, true},
    {0.47f, -0.883f, 0.024166098f, 0.75f, 4.5f, true},
    {-0.6f, 0.8f, 0.0418879f, 1.05f, 2.4f, false},
    {0.95f, 0.312f, 0.06981317f, 1.5f, 1.0f, false},
}};

glm::vec3 colourOf(const KRWaterEntity& body)
{
    const auto channel = [&](int shift) { return static_cast<float>((static_cast<std::uint32_t>(body.fogColor) >> shift) & 0xFFu) / 255.0f; };
    return {channel(0), channel(8), channel(16)};
}

int byteSum(const KRWaterEntity& body)
{
    const auto colour = static_cast<std::uint32_t>(body.fogColor);
    return static_cast<int>((colour & 0xFFu) + ((colour >> 8) & 0xFFu) + ((colour >> 16) & 0xFFu));
}

} // namespace

float KRWaterQuery::ripple(float x, float z, float time)
{
    const float X = 0.06f * x;
    const float Z = 0.06f * z;
    const float T = 1.8f * time;
    return ((1.2f * std::sin(0.7f * X + 0.5f * Z + 0.6f * T) + 0.8f * std::sin(0.4f * X - 0.8f * Z + 0.8f * T))
            + 0.4f * std::sin(1.5f * X + 1.4f * T))
           + 0.4f * std::cos(1.3f * Z + 1.2f * T);
}

float KRWaterQuery::swell(float x, float z, float time)
{
    float sum = 0.0f;
    for (const Swell& wave : kSwells) {
        const float a = (wave.directionX * x + wave.directionZ * z) * wave.waveNumber + wave.speed * time;
        const float sharpening = wave.sharpened ? -0.12f * std::cos(2.0f * a) : 0.0f;
        sum += wave.height * (std::sin(a) + sharpening);
    }
    return sum;
}

float KRWaterQuery::waveOffsetAt(float x, float z, float time, float rippleAmplitude, float swellAmplitude)
{
    const float ripples = rippleAmplitude > 0.0f ? rippleAmplitude * ripple(x, z, time) : 0.0f;
    if (swellAmplitude <= 0.0f) {
        return ripples;
    }
    return swellAmplitude * swell(x, z, time) + ripples;
}

int KRWaterQuery::toTile(const V2MapFile* map, float coordinate)
{
    if (map == nullptr) {
        return 0;
    }
    return static_cast<int>(std::floor(coordinate / map->getTileLength()));
}

int KRWaterQuery::entityIndexAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ)
{
    if (map == nullptr || resources == nullptr || map->isV1()) {
        return -1;
    }
    if (tileX < 0 || tileX >= map->getWidth() || tileZ < 0 || tileZ >= map->getHeight()) {
        return -1;
    }
    const int count = resources->getWaterCount();
    if (count <= 0 || !map->hasWaterAt(tileX, tileZ)) {
        return -1;
    }
    const int id = map->getWaterAt(tileX + tileZ * map->getWidth());
    return id < count ? id : 0;
}

float KRWaterQuery::surfaceHeightAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ)
{
    if (map == nullptr || !map->hasWaterAt(tileX, tileZ)) {
        return kNoSurface;
    }
    const int body = entityIndexAt(map, resources, tileX, tileZ);
    if (body >= 0) {
        return static_cast<float>(resources->getWater(body).level) * map->getHeightmapScale();
    }
    const float legacy = map->getWaterHeightAt(tileX, tileZ);
    return legacy < 0.0f ? kNoSurface : legacy;
}

glm::vec3 KRWaterQuery::tintAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ)
{
    const int body = entityIndexAt(map, resources, tileX, tileZ);
    if (body < 0) {
        return kDefaultTint;
    }
    const glm::vec3 colour = colourOf(resources->getWater(body));
    if (colour.r + colour.g + colour.b < 0.02f) {
        return kDefaultTint;
    }
    const auto lift = [](float channel) { return std::min(channel * 1.35f + 0.1f, 1.0f); };
    return {lift(colour.r), lift(colour.g), lift(colour.b)};
}

glm::vec3 KRWaterQuery::extinctionTintAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ)
{
    const int body = entityIndexAt(map, resources, tileX, tileZ);
    if (body < 0 || byteSum(resources->getWater(body)) < 6) {
        return kDefaultExtinctionTint;
    }
    return tintAt(map, resources, tileX, tileZ);
}
