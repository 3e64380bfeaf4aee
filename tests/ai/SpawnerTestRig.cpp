#include "SpawnerTestRig.h"

#include "ai/KRPackManager.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscModelWriter.h"
#include "support/LegacyRscWriter.h"

#include <algorithm>

namespace krtest {

namespace {

constexpr std::uint8_t kGround = 32, kLakeBed = 8;
constexpr std::int32_t kWaterLevel = 40;
constexpr std::uint16_t kBlockObject = 0;

} // namespace

std::filesystem::path SpawnerHuntMap::write(const std::filesystem::path& folder)
{
    LegacyMapWriter map(KRMapType::Small);
    map.fillHeight(kGround);
    for (int x = kLakeMin; x <= kLakeMax; ++x) {
        for (int z = kLakeMin; z <= kLakeMax; ++z) {
            map.height(x, z, kLakeBed).water(x, z, 0);
        }
    }
    for (int x = kSlopeFirst; x < kSide; ++x) {
        const int rise = (std::min(x, kSlopeLast) - kSlopeFirst + 1) * 8;
        for (int z = 0; z < kSide; ++z) {
            map.height(x, z, static_cast<std::uint8_t>(kGround + rise));
        }
    }
    for (int x = kWallFirst; x <= kWallLast; ++x) {
        map.object(x, kWallRow, kBlockObject);
    }
    for (const glm::ivec2& landing : kLandings) {
        map.landing(landing.x, landing.y);
    }
    const std::filesystem::path path = folder / "HUNT.MAP";
    map.writeTo(path);
    LegacyRscWriter(static_cast<int>(KRMapType::Small))
        .texture(0x3DEF)
        .model(LegacyRscModelWriter::block({16.0f, 48.0f, 16.0f}, 0x4210))
        .water(0, kWaterLevel, 0.5f, 0x304050)
        .writeTo(CreatureTestWorld::rscPathOf(path));
    return path;
}

SpawnerTestRig::SpawnerTestRig(std::optional<CreatureTestWorld::Map> which, unsigned seed) : m_random(seed)
{
    if (which) {
        m_maps.load(*which);
    } else {
        m_maps.load(SpawnerHuntMap::write(m_maps.folder()), KRMapType::Small);
    }
    pool = std::make_unique<KRAIEntityPool>(nullptr, &preloader, map(), resources());
    KRPackManager& packs = KRPackManager::instance();
    packs.clear();
    packs.setRandomSource([this] { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random); });
}

SpawnerTestRig::~SpawnerTestRig()
{
    KRPackManager::instance().setRandomSource(nullptr);
    KRPackManager::instance().clear();
}

nlohmann::json SpawnerTestRig::record(BehaviorType archetype, const nlohmann::json& spawner,
                                      const std::string& controller) const
{
    nlohmann::json made = {{"file", modelFile()},
                           {"animation", "IDLE"},
                           {"attachAI", {{"controller", controller}, {"args", CreatureTestWorld::record(archetype)}}}};
    if (!spawner.is_null()) {
        made["spawner"] = spawner;
    }
    return made;
}

std::unique_ptr<KRAISpawner> SpawnerTestRig::make(const nlohmann::json& spawnRecord, const std::string& name,
                                                  std::int32_t huntableIndex)
{
    return KRAISpawner::create(spawnRecord, map(), resources(), &preloader, nullptr, nullptr, nullptr, &bodies,
                               pool.get(), name, &creatures, huntableIndex);
}

} // namespace krtest
