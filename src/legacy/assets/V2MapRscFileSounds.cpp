// The ambient areas of a map's resource file and the scheduling and placement of their
// random sounds around the listener.
#include "legacy/assets/V2MapRscFile.h"

#include "audio/core/DistantVoice.h"
#include "audio/core/KRAudioSource.h"
#include "platform/DebugConfig.h"
#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

constexpr std::uint64_t kParkMillerModulus = 2147483647u;   // 2^31 - 1
constexpr double kTwoTo31 = 2147483648.0;
constexpr int kDefaultFrequency = 30;
constexpr int kNight = 2;

std::int32_t clampToInt(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The timer's range in milliseconds: [f/2, 3f/2) seconds, computed wide so no frequency overflows.
std::int64_t rangeLowMs(std::int32_t frequency)
{
    return std::int64_t(frequency >> 1) * 1000;
}

std::int64_t rangeHighMs(std::int32_t frequency)
{
    return (std::int64_t(frequency) + (frequency >> 1)) * 1000;
}

// Distance of a random sound from the listener: most fall between 192 and 480 units, the rest
// in the inner band from 160 and the outer band up to the range.
float placementDistance(float range, double u)
{
    const double outer = std::clamp(static_cast<double>(range), 160.0, 3200.0);
    const double band = std::min(outer, 480.0);
    const double inner = std::min(outer, 192.0);
    if (band - inner < 1.0) {
        return static_cast<float>(160.0 + u * (outer - 160.0));
    }
    if (u < 0.65) {
        return static_cast<float>(inner + (u / 0.65) * (band - inner));
    }
    const double innerWidth = inner - 160.0;
    const double t = (innerWidth + (outer - band)) * ((u - 0.65) / 0.35);
    return static_cast<float>(t < innerWidth ? 160.0 + t : band + (t - innerWidth));
}

bool audioDebug()
{
    return DebugConfig::getInstance().audioDebug;
}

} // namespace

const char* V2MapRscFile::environmentName(std::uint32_t environment)
{
    static const char* const names[] = {"Generic",   "Plate",     "Forest",    "Mountain", "Canyon",
                                        "Special 1", "Special 2", "Special 3", "Underwater"};
    return environment < std::size(names) ? names[environment] : "Unknown";
}

std::int32_t V2MapRscFile::drawTimerMs(std::int32_t frequency)
{
    const auto draw = static_cast<std::int64_t>(m_random() % static_cast<std::uint32_t>(frequency));
    return clampToInt((std::int64_t(frequency >> 1) + draw) * 1000);
}

void V2MapRscFile::logAreaAtLoad(int index, const RscAmbientArea& area, std::int32_t frequency) const
{
    const std::uint32_t environment = area.environment();
    if (area.rsfxCount < 1) {
        std::printf("[Audio] Ambient area %d: no random sounds, env=%u (%s)\n", index, environment,
                    environmentName(environment));
        return;
    }
    std::printf("[Audio] Ambient area %d: RSFXCount=%d, RFreq=%d, env=%u (%s), initial timer=%dms (range: %lld-%lldms)\n",
                index, area.rsfxCount, area.randomFrequency(), environment, environmentName(environment), area.timerMs,
                static_cast<long long>(rangeLowMs(frequency)), static_cast<long long>(rangeHighMs(frequency)));
}

RscAmbientArea* V2MapRscFile::area(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_areas.size()) {
        return nullptr;
    }
    return &m_areas[static_cast<std::size_t>(index)];
}

const RscAmbientArea* V2MapRscFile::getAmbientArea(int index) const
{
    return const_cast<V2MapRscFile*>(this)->area(index);
}

float V2MapRscFile::getAmbientAreaVolumeScale(int index) const
{
    const RscAmbientArea* found = getAmbientArea(index);
    return found ? std::clamp(static_cast<float>(found->ambientVolume) / 128.0f, 0.0f, 2.0f) : 1.0f;
}

std::uint32_t V2MapRscFile::getAmbientEnvironment(int index) const
{
    const RscAmbientArea* found = getAmbientArea(index);
    return found ? found->environment() : 0;
}

std::shared_ptr<KRAudioSource> V2MapRscFile::getAmbientAudio(int index) const
{
    return m_ambientSources.at(static_cast<std::size_t>(index));
}

void V2MapRscFile::updateRandomSoundTimer(int index, double elapsedSeconds)
{
    static std::atomic<std::uint64_t> calls{0};
    RscAmbientArea* found = area(index);
    if (!found) {
        return;
    }
    if (found->timerMs >= 1) {
        const double elapsedMs = std::clamp(elapsedSeconds * 1000.0, 0.0, 2147483647.0);
        found->timerMs = clampToInt(std::int64_t(found->timerMs) - static_cast<std::int64_t>(elapsedMs));
    }
    if (audioDebug() && ++calls % 300 == 0) {
        std::printf("[Audio] Area %d timer: %dms\n", index, found->timerMs);
    }
}

bool V2MapRscFile::isRandomSoundReady(int index) const
{
    const RscAmbientArea* found = getAmbientArea(index);
    return found && found->timerMs <= 0 && found->rsfxCount > 0;
}

void V2MapRscFile::resetRandomSoundTimer(int index)
{
    RscAmbientArea* found = area(index);
    if (!found || found->rsfxCount == 0) {
        return;
    }
    const std::int32_t frequency = found->randomFrequency() > 0 ? found->randomFrequency() : kDefaultFrequency;
    found->timerMs = drawTimerMs(frequency);
    if (audioDebug()) {
        std::printf("[Audio] Reset area %d timer to %dms (RFreq=%d, range: %lld-%lldms)\n", index, found->timerMs,
                    found->randomFrequency(), static_cast<long long>(rangeLowMs(frequency)),
                    static_cast<long long>(rangeHighMs(frequency)));
    }
}

std::uint32_t V2MapRscFile::nextParkMiller(std::uint32_t state) const
{
    return static_cast<std::uint32_t>(std::uint64_t(state) * 48271u % kParkMillerModulus);
}

void V2MapRscFile::seedRandomSounds(std::uint32_t seed)
{
    m_random.seed(seed);
    const std::uint32_t state = seed % static_cast<std::uint32_t>(kParkMillerModulus);
    m_soundPlacementState = state < 2 ? 1 : state;
}

std::shared_ptr<KRAudioSource> V2MapRscFile::getRandomAudioFromPool(int index, int timeOfDay, const glm::vec3& listener,
                                                                    const V2MapFile* map, float range)
{
    const RscAmbientArea* found = getAmbientArea(index);
    if (!found || found->rsfxCount <= 0) {
        return nullptr;
    }
    std::vector<int> candidates;
    for (int row = 0; row < found->rsfxCount; ++row) {
        if (timeOfDay != kNight || found->rows[static_cast<std::size_t>(row)].flags == 0) {
            candidates.push_back(row);
        }
    }
    if (candidates.empty()) {
        return nullptr;
    }
    const int row = candidates[m_random() % candidates.size()];
    const RscAmbientArea::Row& entry = found->rows[static_cast<std::size_t>(row)];
    if (entry.soundIndex < 0 || static_cast<std::size_t>(entry.soundIndex) >= m_randomSounds.size()) {
        return nullptr;
    }
    auto source = std::make_shared<KRAudioSource>(m_randomSounds[static_cast<std::size_t>(entry.soundIndex)],
                                                  KRAudioSource::Normal, false);
    source->setClampDistance(32);
    source->setMaxDistance(3200);
    source->setLooped(false);

    const std::uint32_t first = nextParkMiller(m_soundPlacementState);
    const std::uint32_t second = nextParkMiller(first);
    const std::uint32_t third = nextParkMiller(second);
    m_soundPlacementState = third;
    const double u = std::min((first - 1) / kTwoTo31, 0.999999);
    const double v = std::min((second - 1) / kTwoTo31, 1.0);
    const float distance = placementDistance(range, u);
    const double angle = v * 2.0 * std::numbers::pi;
    glm::vec3 position;
    position.x = listener.x + static_cast<float>(std::cos(angle)) * distance;
    position.z = listener.z + static_cast<float>(std::sin(angle)) * distance;
    const float ground = map ? map->getInterpolatedGroundHeight(position.x, position.z) : listener.y;
    position.y = ground + static_cast<float>((1.0 + 4.0 * (third - 1) / kTwoTo31) / 0.1162);
    source->setPosition(position);

    DistantVoice::applyLandscape(*source, 96.0f, 0.4f);
    const float gain = std::clamp(static_cast<float>(entry.volume) / 256.0f * 0.825f, 0.0f, 1.0f);
    source->setGain(gain);
    if (audioDebug()) {
        std::printf("[Audio] Random sound track %d (sound %d, RVolume=%d) at pos (%.0f, %.0f, %.0f) gain=%.2f\n", row,
                    entry.soundIndex, entry.volume, position.x, position.y, position.z, gain);
    }
    return source;
}
