#include "ai/KRPackManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>

namespace {

constexpr double kDetectionShareSeconds = 1.5;
constexpr float kGoldenAngle = 2.3999631f;

} // namespace

bool Pack::isOpen() const
{
    const std::int64_t size = targetSize > 0 ? targetSize : config.maxSize;
    return static_cast<std::int64_t>(members.size()) < size;
}

std::int64_t Pack::quotaOf(const PackKind& kind) const
{
    if (kind.minCount >= kind.maxCount) return kind.minCount;
    std::uint32_t h = id * 0x9E3779B1u;
    for (unsigned char byte : kind.name) h = (h ^ byte) * 16777619u;
    // In 64 bits: maxCount - minCount + 1 overflows 32 bits for the widest ranges.
    const std::uint64_t range = static_cast<std::uint64_t>(std::int64_t{kind.maxCount} - kind.minCount + 1);
    return kind.minCount + static_cast<std::int64_t>((h ^ (h >> 15)) % range);
}

bool Pack::hasRoomFor(const PackKind& kind) const
{
    const auto ofKind = std::count_if(memberKinds.begin(), memberKinds.end(),
                                      [&](const auto& member) { return member.second == kind.name; });
    return ofKind < quotaOf(kind);
}

KRPackManager& KRPackManager::instance()
{
    static KRPackManager manager;
    return manager;
}

void KRPackManager::setRandomSource(RandomSource source)
{
    m_random = std::move(source);
}

double KRPackManager::drawRandom()
{
    if (m_random) return m_random();
    return static_cast<double>(std::rand()) / 2147483648.0;
}

std::uint32_t KRPackManager::createPack(const PackConfig& config)
{
    const std::uint32_t id = m_nextPackId++;
    Pack& pack = m_packs[id];
    pack.id = id;
    pack.config = config;
    pack.targetSize = config.drawSize(drawRandom());
    return id;
}

PackAssignment KRPackManager::startPack(const std::string& groupKey, const PackConfig& config)
{
    const std::uint32_t id = createPack(config);
    m_packsByKey[groupKey].push_back(id);
    return {id, 0, config.minSize > 1};
}

Pack* KRPackManager::openPack(const std::string& groupKey, const std::optional<PackKind>& kind)
{
    const auto key = m_packsByKey.find(groupKey);
    if (key == m_packsByKey.end()) return nullptr;
    for (std::uint32_t id : key->second) {
        Pack* pack = getPack(id);
        if (pack && pack->isOpen() && (!kind || pack->hasRoomFor(*kind))) return pack;
    }
    return nullptr;
}

bool KRPackManager::hasOpenPack(const std::string& groupKey, const std::optional<PackKind>& kind)
{
    return openPack(groupKey, kind) != nullptr;
}

PackAssignment KRPackManager::assignToPack(const std::string& groupKey, const PackConfig& config,
                                           const std::optional<PackKind>& kind)
{
    if (const Pack* pack = openPack(groupKey, kind)) {
        return {pack->id, static_cast<std::int32_t>(pack->members.size()), false};
    }
    return startPack(groupKey, config);
}

void KRPackManager::addMemberToPack(std::uint32_t packId, std::uint64_t creatureId, std::int32_t slot,
                                    const std::string& kindName)
{
    Pack* pack = getPack(packId);
    if (!pack) {
        std::cout << "[PackManager] Cannot add member to non-existent pack " << packId << "\n";
        return;
    }
    const std::size_t index = slot < 0 ? pack->members.size() : static_cast<std::size_t>(slot);
    if (pack->members.size() <= index) pack->members.resize(index + 1, 0);
    pack->members[index] = creatureId;
    if (!kindName.empty()) pack->memberKinds[creatureId] = kindName;
    m_memberPack[creatureId] = packId;
}

bool KRPackManager::removeMember(std::uint64_t creatureId)
{
    const auto member = m_memberPack.find(creatureId);
    if (member == m_memberPack.end()) return false;
    Pack* pack = getPack(member->second);
    m_memberPack.erase(member);
    if (!pack) return false;
    pack->memberKinds.erase(creatureId);
    const auto slot = std::find(pack->members.begin(), pack->members.end(), creatureId);
    if (slot != pack->members.end()) pack->members.erase(slot);
    return !pack->members.empty();
}

void KRPackManager::removeMemberDeferred(std::uint64_t creatureId)
{
    std::lock_guard lock(m_mutex);
    m_deferredRemovals.push_back(creatureId);
}

void KRPackManager::applyDeferredRemovals()
{
    std::vector<std::uint64_t> removals;
    {
        std::lock_guard lock(m_mutex);
        removals.swap(m_deferredRemovals);
    }
    for (std::uint64_t creatureId : removals) removeMember(creatureId);
}

void KRPackManager::pruneEmptyPacks()
{
    std::erase_if(m_packs, [](const auto& entry) { return entry.second.members.empty(); });
    for (auto& [key, ids] : m_packsByKey) {
        std::erase_if(ids, [&](std::uint32_t id) { return !m_packs.contains(id); });
    }
}

std::optional<std::uint32_t> KRPackManager::getPackId(std::uint64_t creatureId) const
{
    const auto member = m_memberPack.find(creatureId);
    if (member == m_memberPack.end()) return std::nullopt;
    return member->second;
}

std::vector<std::uint32_t> KRPackManager::packIds() const
{
    std::vector<std::uint32_t> ids;
    ids.reserve(m_packs.size());
    for (const auto& [id, pack] : m_packs) ids.push_back(id);
    return ids;
}

Pack* KRPackManager::getPack(std::uint32_t packId)
{
    const auto pack = m_packs.find(packId);
    return pack == m_packs.end() ? nullptr : &pack->second;
}

const Pack* KRPackManager::getPack(std::uint32_t packId) const
{
    const auto pack = m_packs.find(packId);
    return pack == m_packs.end() ? nullptr : &pack->second;
}

std::uint64_t KRPackManager::getLeaderId(std::uint64_t creatureId) const
{
    const std::optional<std::uint32_t> packId = getPackId(creatureId);
    const Pack* pack = packId ? getPack(*packId) : nullptr;
    return pack && !pack->members.empty() ? pack->members.front() : 0;
}

glm::vec3 KRPackManager::calculateFormationPosition(std::int32_t slot, const glm::vec3& leaderPosition,
                                                    float leaderHeading, float spacing, bool compact,
                                                    float minimumRadius)
{
    if (slot <= 0) return leaderPosition;
    const float step = std::max(spacing * 16.0f * (compact ? 0.5f : 1.0f), minimumRadius);
    const float inner = std::max(compact ? 8.0f : spacing * 16.0f, minimumRadius);
    const float radius = std::max(std::sqrt(static_cast<float>(slot)) * step, inner);
    const float angle = static_cast<float>(slot) * kGoldenAngle + leaderHeading + std::numbers::pi_v<float>;
    return {leaderPosition.x + std::sin(angle) * radius, leaderPosition.y, leaderPosition.z + std::cos(angle) * radius};
}

void KRPackManager::updateLeaderState(std::uint64_t creatureId, std::int32_t state, const glm::vec3& position,
                                      const glm::vec3& moveTarget, const glm::vec3& chaseTarget, float heading,
                                      std::uint8_t targetPlayer, bool flag, double time)
{
    const std::optional<std::uint32_t> packId = getPackId(creatureId);
    Pack* pack = packId ? getPack(*packId) : nullptr;
    if (!pack || pack->members.empty() || pack->members.front() != creatureId) return;
    pack->leaderState = state;
    pack->leaderPosition = position;
    pack->leaderMoveTarget = moveTarget;
    pack->leaderChaseTarget = chaseTarget;
    pack->leaderHeading = heading;
    pack->leaderTargetPlayer = targetPlayer;
    pack->leaderFlag = flag;
    pack->leaderUpdatedAt = time;
}

void KRPackManager::reportMemberDetection(std::uint64_t creatureId, float distance, const glm::vec3& position,
                                          std::uint8_t player)
{
    const std::optional<std::uint32_t> packId = getPackId(creatureId);
    Pack* pack = packId ? getPack(*packId) : nullptr;
    if (!pack) return;
    std::lock_guard lock(m_mutex);
    if (distance < pack->pendingDistance) {
        pack->pendingDistance = distance;
        pack->pendingPosition = position;
        pack->pendingPlayer = player;
    }
    pack->pendingDetection = true;
}

void KRPackManager::publishDetections(double now)
{
    applyDeferredRemovals();
    std::lock_guard lock(m_mutex);
    for (auto& [id, pack] : m_packs) {
        if (!pack.pendingDetection) continue;
        pack.sharedUntil = now + kDetectionShareSeconds;
        pack.sharedDistance = pack.pendingDistance;
        pack.sharedPosition = pack.pendingPosition;
        pack.sharedPlayer = pack.pendingPlayer;
        pack.pendingDetection = false;
        pack.pendingDistance = std::numeric_limits<float>::max();
    }
}

void KRPackManager::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_deferredRemovals.clear();
    }
    m_packs.clear();
    m_memberPack.clear();
    m_packsByKey.clear();
    m_nextPackId = 1;
}

std::optional<KRPackManager::SharedDetection> KRPackManager::sharedDetection(std::uint32_t packId, double now) const
{
    const Pack* pack = getPack(packId);
    if (!pack) return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!(now < pack->sharedUntil)) return std::nullopt;
    return SharedDetection{pack->sharedDistance, pack->sharedPosition, pack->sharedPlayer};
}
