#include "ai/KRSpawnAttendants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kModScheme = "mod://";
constexpr const char* kSpawnsSeparator = "/spawns/";

std::int32_t countOf(const nlohmann::json& value)
{
    const double number = value.get<double>();
    if (std::isnan(number)) return 0;
    return static_cast<std::int32_t>(std::clamp(number, -1e9, 1e9));
}

std::optional<std::string> hostKeyOf(const std::string& value, const std::string& ownSpawnId, const std::string& ownName,
                                     std::string* error)
{
    if (value.rfind(kModScheme, 0) == 0) {
        const std::size_t scheme = std::char_traits<char>::length(kModScheme);
        const std::size_t separator = value.find(kSpawnsSeparator, scheme);
        const std::size_t nameStart = separator + std::char_traits<char>::length(kSpawnsSeparator);
        if (separator == std::string::npos || nameStart >= value.size()) {
            if (error) *error = "spawnWith.spawn is not mod://<mod id>/spawns/<Name>";
            return std::nullopt;
        }
        return value.substr(scheme, separator - scheme) + "." + value.substr(nameStart);
    }
    const std::string suffix = "." + ownName;
    if (ownSpawnId.size() > suffix.size() &&
        ownSpawnId.compare(ownSpawnId.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return ownSpawnId.substr(0, ownSpawnId.size() - ownName.size()) + value;
    }
    return value;
}

} // namespace

KRSpawnAttendants::KRSpawnAttendants(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

bool KRSpawnAttendants::isAttendant(const nlohmann::json& spawn)
{
    if (!spawn.is_object()) return false;
    const auto block = spawn.find("spawnWith");
    return block != spawn.end() && block->is_object();
}

std::optional<KRSpawnAttendants::Rule> KRSpawnAttendants::parseRule(const nlohmann::json& spawn,
                                                                   const std::string& ownSpawnId,
                                                                   const std::string& ownName, std::string* error)
{
    if (!isAttendant(spawn)) {
        if (error) *error = "no spawnWith block";
        return std::nullopt;
    }
    const nlohmann::json& block = spawn.at("spawnWith");
    const auto spawnValue = block.find("spawn");
    if (spawnValue == block.end() || !spawnValue->is_string() || spawnValue->get_ref<const std::string&>().empty()) {
        if (error) *error = "spawnWith.spawn names no host";
        return std::nullopt;
    }
    Rule rule;
    rule.spawn = spawnValue->get<std::string>();
    const std::optional<std::string> host = hostKeyOf(rule.spawn, ownSpawnId, ownName, error);
    if (!host) return std::nullopt;
    if (*host == ownSpawnId || rule.spawn == ownSpawnId) {
        if (error) *error = "spawnWith.spawn names the spawn itself";
        return std::nullopt;
    }
    rule.host = *host;
    if (const auto count = block.find("count"); count != block.end()) {
        if (count->is_number()) {
            rule.countMin = rule.countMax = countOf(*count);
        } else if (count->is_array() && count->size() == 2 && (*count)[0].is_number() && (*count)[1].is_number()) {
            rule.countMin = countOf((*count)[0]);
            rule.countMax = countOf((*count)[1]);
        }
    }
    rule.countMin = std::clamp(rule.countMin, 0, kMostPerHost);
    rule.countMax = std::clamp(rule.countMax, rule.countMin, kMostPerHost);
    const auto readFloat = [&block](const char* key, float& into, float least) {
        const auto found = block.find(key);
        if (found == block.end() || !found->is_number()) return;
        const float value = found->get<float>();
        into = std::isnan(value) ? least : std::max(value, least);
    };
    readFloat("radius", rule.radius, 0.0f);
    readFloat("range", rule.range, 1.0f);
    readFloat("spread", rule.spread, 0.0f);
    if (const auto offset = block.find("offset"); offset != block.end() && offset->is_array() && offset->size() == 3 &&
                                                  std::all_of(offset->begin(), offset->end(),
                                                              [](const nlohmann::json& v) { return v.is_number(); })) {
        rule.offset = {(*offset)[0].get<float>(), (*offset)[1].get<float>(), (*offset)[2].get<float>()};
    }
    return rule;
}

void KRSpawnAttendants::clear()
{
    m_rules.clear();
    m_bonds.clear();
    m_lastScan = -1e18;
}

std::size_t KRSpawnAttendants::standing() const
{
    std::size_t total = 0;
    for (const auto& [key, served] : m_bonds) total += served.ids.size();
    return total;
}

float KRSpawnAttendants::tilesToPlayers(const glm::vec3& position, const std::vector<glm::vec3>& players) const
{
    float nearest = 1e9f;
    for (const glm::vec3& player : players) {
        nearest = std::min(nearest, std::hypot(position.x - player.x, position.z - player.z));
    }
    return nearest / std::max(m_deps.tileLength, 1.0f);
}

const KRSpawnAttendants::Creature* KRSpawnAttendants::listed(std::uint64_t id) const
{
    const auto found = std::find_if(m_scratch.begin(), m_scratch.end(), [id](const Creature& c) { return c.id == id; });
    return found == m_scratch.end() ? nullptr : &*found;
}

bool KRSpawnAttendants::servesHost(const Rule& rule, const Creature& creature) const
{
    return creature.spawnKey && (*creature.spawnKey == rule.host || *creature.spawnKey == rule.spawn);
}

void KRSpawnAttendants::update(double nowMs, const std::vector<glm::vec3>& players)
{
    if (m_rules.empty() || !m_deps.listCreatures || !m_deps.spawnOne || !m_deps.despawn) return;
    if (nowMs - m_lastScan < kScanIntervalMs) return;
    m_lastScan = nowMs;
    m_scratch.clear();
    m_deps.listCreatures(m_scratch);
    m_removed.clear();
    dropStaleBonds(players);
    gatherWants(nowMs, players);
    serveWants(nowMs);
}

void KRSpawnAttendants::dropStaleBonds(const std::vector<glm::vec3>& players)
{
    for (auto bond = m_bonds.begin(); bond != m_bonds.end();) {
        const Creature* host = listed(bond->first.first);
        const Rule& rule = m_rules[static_cast<std::size_t>(bond->first.second)];
        if (host && tilesToPlayers(host->position, players) <= rule.range + kLeaveMarginTiles) {
            ++bond;
            continue;
        }
        for (const std::uint64_t id : bond->second.ids) {
            if (!listed(id) || std::find(m_removed.begin(), m_removed.end(), id) != m_removed.end()) continue;
            m_deps.despawn(id);
            m_removed.push_back(id);
        }
        bond = m_bonds.erase(bond);
    }
}

void KRSpawnAttendants::gatherWants(double nowMs, const std::vector<glm::vec3>& players)
{
    m_wants.clear();
    for (std::size_t r = 0; r < m_rules.size(); ++r) {
        const Rule& rule = m_rules[r];
        if (rule.countMax <= 0) continue;
        for (std::size_t c = 0; c < m_scratch.size(); ++c) {
            const Creature& creature = m_scratch[c];
            if (std::find(m_removed.begin(), m_removed.end(), creature.id) != m_removed.end() || creature.dead ||
                !servesHost(rule, creature)) {
                continue;
            }
            const auto bond = m_bonds.find({creature.id, static_cast<std::int32_t>(r)});
            if (bond != m_bonds.end() && !(bond->second.retryAt > 0.0 && bond->second.retryAt <= nowMs)) continue;
            const float distance = tilesToPlayers(creature.position, players);
            if (distance <= rule.range) m_wants.push_back({distance, c, static_cast<std::int32_t>(r)});
        }
    }
    std::sort(m_wants.begin(), m_wants.end(), [](const Want& a, const Want& b) { return a.distance < b.distance; });
}

std::int32_t KRSpawnAttendants::rollCount(const Rule& rule)
{
    m_rngState ^= m_rngState << 13;
    m_rngState ^= m_rngState >> 17;
    m_rngState ^= m_rngState << 5;
    const auto span = static_cast<std::uint32_t>(rule.countMax - rule.countMin + 1);
    return rule.countMin + static_cast<std::int32_t>(m_rngState % span);
}

void KRSpawnAttendants::serveWants(double nowMs)
{
    std::int32_t budget = kBudgetPerScan;
    for (const Want& want : m_wants) {
        if (budget < 1) break;
        const Rule& rule = m_rules[static_cast<std::size_t>(want.rule)];
        // Copied: a spawn may append to the controller's list, never to this scan's.
        const Creature host = m_scratch[want.creature];
        const std::int32_t count = rollCount(rule);
        Served served;
        for (std::int32_t n = 0; n < count; ++n) {
            if (const std::uint64_t id = m_deps.spawnOne(rule, host)) served.ids.push_back(id);
        }
        budget -= std::max(count, 1);
        served.retryAt = count >= 1 && served.ids.empty() ? nowMs + kRetryMs : 0.0;
        m_bonds[{host.id, want.rule}] = std::move(served);
    }
}
