#include "ai/KRAnimalCallSystem.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureDanger.h"
#include "audio/LocalAudioManager.h"
#include "audio/core/DistantVoice.h"
#include "audio/core/KRAudioSource.h"
#include "legacy/libZQ2Sound.h"
#include "network/NetworkManager.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include <glm/geometric.hpp>

namespace {

constexpr float kTile = 16.0f;
constexpr float kCallGain = 0.7f;
constexpr float kAnswerGain = 0.65f;
constexpr int kAnswerClampDistance = 48;
constexpr float kLandscapeDistance = 96.0f;
constexpr float kLandscapeMix = 0.4f;
constexpr double kAnswerDelayMin = 2.0;
constexpr double kAnswerDelaySpread = 3.0;
constexpr std::int32_t kFearStrengthMs = 10000;

std::shared_ptr<KRAudioSource> legacySource(const std::string& path, KRAudioSource::Category category)
{
    auto source = std::make_shared<KRAudioSource>(std::make_shared<libZQ2::Sound>(path), KRAudioSource::Normal, false);
    source->setLooped(false);
    source->setCategory(category);
    return source;
}

float horizontalDistanceSq(const glm::vec3& a, const glm::vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

KRAnimalCallSystem::KRAnimalCallSystem() : KRAnimalCallSystem(std::random_device{}()) {}

KRAnimalCallSystem::KRAnimalCallSystem(std::uint32_t seed) : rng(seed) {}

double KRAnimalCallSystem::now() const { return clock ? clock() : krClockSeconds(); }

double KRAnimalCallSystem::unitDraw() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

// ---- registration ----

void KRAnimalCallSystem::registerSpeciesVoice(const std::string& species, SpeciesVoice voice)
{
    voices[species] = std::move(voice);
}

std::optional<SpeciesVoice> KRAnimalCallSystem::findSpeciesVoice(const std::string& species) const
{
    const auto found = voices.find(species);
    if (found == voices.end()) return std::nullopt;
    return found->second;
}

void KRAnimalCallSystem::registerHuntable(std::int32_t id, HuntableCallInfo info)
{
    const auto known = huntables.find(id);
    if (known != huntables.end() && known->second.species != info.species)
        std::cout << "[AnimalCall] WARNING: huntable id " << id << " already registered to '" << known->second.species
                  << "'; '" << info.species << "' is replacing it. Calls for one will be answered by the other.\n";
    huntables[id] = std::move(info);
}

// Rebuilds the call groups: a species whose groupedClassification names another species answers
// that species' calls. One step only: a group of a group is not followed.
void KRAnimalCallSystem::registerSpecies(std::int32_t id, const std::string& species,
                                         const std::string& groupedClassification)
{
    if (id < 0) return;
    speciesNames[id] = {species, groupedClassification};
    const std::size_t before = callGroups.size();
    callGroups.clear();
    for (const auto& [a, named] : speciesNames) {
        if (named.second.empty()) continue;
        for (const auto& [b, other] : speciesNames) {
            if (b != a && other.first == named.second) {
                callGroups[a] = b;
                break;
            }
        }
    }
    if (callGroups.size() != before)
        std::cout << "[AnimalCall] " << species << " (" << id << ") answers for " << groupedClassification << "\n";
}

// ---- queries ----

std::int32_t KRAnimalCallSystem::callGroupOf(std::int32_t id) const
{
    const auto found = callGroups.find(id);
    return found == callGroups.end() ? id : found->second;
}

std::size_t KRAnimalCallSystem::randomIndex(std::size_t count)
{
    if (count == 0) return 0;
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
}

bool KRAnimalCallSystem::hostingOthers() const { return connectedAsHost(); }

bool KRAnimalCallSystem::connectedAsHost() const
{
    const Network::NetworkManager* network = networkManager ? networkManager() : nullptr;
    return network && network->isConnected() && network->isHost();
}

KRAnimalCallSystem::ResolvedSpecies KRAnimalCallSystem::resolveCalledSpecies(std::int32_t id,
                                                                              const std::string& species) const
{
    if (id >= 0) {
        const auto found = huntables.find(id);
        return {id, found != huntables.end() && found->second.dangerous};
    }
    if (species.empty()) return {};
    for (const auto& [huntable, info] : huntables) {
        if (info.species == species) return {huntable, info.dangerous};
    }
    const auto voice = voices.find(species);
    return {kNoSpecies, voice != voices.end() && voice->second.dangerous};
}

float KRAnimalCallSystem::largestCallRadius() const
{
    float largest = 0.0f;
    for (const auto& [name, voice] : voices) largest = std::max(largest, voice.callRadius);
    for (const auto& [id, info] : huntables) largest = std::max(largest, info.callRadius);
    return largest;
}

bool KRAnimalCallSystem::speciesIsDangerous(const nlohmann::json& spawn)
{
    if (!spawn.is_object()) return false;
    const auto attach = spawn.find("attachAI");
    if (attach == spawn.end() || !attach->is_object()) return false;
    const auto args = attach->find("args");
    return args != attach->end() && creatureIsDangerous(*args);
}

const HuntableCallInfo* KRAnimalCallSystem::callsOfGroup(std::int32_t group) const
{
    const auto found = huntables.find(group);
    return found != huntables.end() && !found->second.sounds.empty() ? &found->second : nullptr;
}

// ---- calls and answers ----

void KRAnimalCallSystem::broadcastCall(const glm::vec3& position, const AnimalCallResult& call, bool leaderCall)
{
    if (!audio) return;
    try {
        auto source = legacySource(call.sound, KRAudioSource::Category::Player);
        source->setNoDistance(kCallGain);
        audio->playDelayed(source, 0.0);
        std::cout << "[AnimalCall] Playing call for " << call.name << "\n";
    } catch (const std::exception& error) {
        std::cout << "[AnimalCall] Failed to play call sound: " << error.what() << "\n";
    }
    std::int32_t leaderId = 0;
    if (Network::NetworkManager* network = networkManager ? networkManager() : nullptr; network && network->isConnected()) {
        if (!call.portableId.empty())
            network->sendPlayerCall(position, call.radius, static_cast<std::int16_t>(call.huntableConfigId), call.species,
                                    call.portableId);
        else
            std::cout << "[AnimalCall] No portable id for " << call.sound << "; other players will not hear this call\n";
        if (!network->isHost()) return;   // the host answers when the call reaches it
        leaderId = network->localPlayerId();
    }
    const ResolvedSpecies called = resolveCalledSpecies(call.huntableConfigId, call.species);
    respondToCall(position, call.radius, called.id, called.dangerous, leaderCall, leaderId);
}

bool KRAnimalCallSystem::respondToGuestCall(std::uint8_t guest, const glm::vec3& position, float radius,
                                            std::int16_t huntableId, const std::string& species, bool leaderCall)
{
    const double time = now();
    const char* refusal = nullptr;
    if (!finite(position))
        refusal = "its position is not finite";
    else if (std::isnan(radius))
        refusal = "its range is not a number";
    else if (const auto last = lastGuestCall.find(guest); last != lastGuestCall.end() && time - last->second < kPlayerCallGap)
        refusal = "it came within 2 s of the last";
    if (refusal) {
        std::cout << "[AnimalCall] Refused a call from player " << static_cast<int>(guest) << ": " << refusal << "\n";
        return false;
    }
    lastGuestCall[guest] = time;
    const float largest = largestCallRadius();
    const float held = std::clamp(radius, 0.0f, largest);
    if (held != radius)
        std::cout << "[AnimalCall] Call from player " << static_cast<int>(guest) << ": range " << radius
                  << " held to " << held << " tiles\n";
    const ResolvedSpecies called = resolveCalledSpecies(huntableId, species);
    respondToCall(position, held, called.id, called.dangerous, leaderCall, guest);
    return true;
}

void KRAnimalCallSystem::respondToCall(const glm::vec3& position, float radius, std::int32_t id, bool dangerous,
                                       bool leaderCall, std::int32_t leaderId)
{
    if (!creatures) return;
    const double time = now();
    const bool hosting = hostingOthers();
    const std::int32_t group = id >= 0 ? callGroupOf(id) : id;
    Tally tally;
    std::vector<Answerer> answerers;
    for (KRClassicAIController* creature : *creatures) {
        if (!creature) continue;
        if (auto answer = askCreature(*creature, position, radius, id, group, dangerous, leaderCall, leaderId, time, tally))
            answerers.push_back(*answer);
    }
    logTally(id, tally, answerers.size());
    std::stable_sort(answerers.begin(), answerers.end(),
                     [](const Answerer& a, const Answerer& b) { return a.distanceSq < b.distanceSq; });
    scheduleAnswers(answerers, position, time, hosting);
}

// One creature hears the call: it is tallied, may ignore it by chance, flees a dangerous call that
// comes too close, or is asked to come.
std::optional<KRAnimalCallSystem::Answerer> KRAnimalCallSystem::askCreature(
    KRClassicAIController& creature, const glm::vec3& position, float radius, std::int32_t id, std::int32_t group,
    bool dangerous, bool leaderCall, std::int32_t leaderId, double time, Tally& tally)
{
    const std::int32_t creatureGroup = callGroupOf(creature.kindIndex);
    const bool ofGroup = group < 0 || creatureGroup == group;
    const char* reason = nullptr;
    bool tallied = false;
    if (id != kNoSpecies && ofGroup) {
        tallied = true;
        ++tally.onMap;
        reason = creature.whyNotRespondToCall(position, radius, -1);
        if (reason) ++tally.reasons[reason];
    }
    if (unitDraw() < ignoreChance) {
        if (tallied && !reason) ++tally.ignoredByChance;
        return std::nullopt;
    }
    const float distanceTiles = glm::length(creature.position - position) / kTile;
    if (dangerous && !creature.dead && !creature.config.dangerous && distanceTiles <= radius * 0.5f) {
        creature.triggerFearResponse(position, kFearStrengthMs);
        std::cout << "[AnimalCall] Herbivore " << creature.getUniqueId() << " spooked by dangerous call at distance "
                  << distanceTiles << " tiles\n";
        return std::nullopt;
    }
    if (id == kNoSpecies || !ofGroup) return std::nullopt;
    if (creature.processAnimalCall(position, radius, -1, time)) {
        if (leaderCall) creature.onLeaderCallResponse(time, leaderId);
        return Answerer{&creature, horizontalDistanceSq(creature.position, position)};
    }
    if (tallied && !reason) ++tally.reasons["spooked by this call"];
    if (creature.spooked) std::cout << "[AnimalCall] AI " << creature.getUniqueId() << " spooked by too many calls!\n";
    return std::nullopt;
}

void KRAnimalCallSystem::logTally(std::int32_t id, const Tally& tally, std::size_t answering) const
{
    std::cout << "[AnimalCall] Call for huntable " << id;
    if (const auto info = huntables.find(id); info != huntables.end()) std::cout << " (" << info->second.species << ")";
    std::cout << ": " << tally.onMap << " on the map, " << answering << " answering";
    for (const auto& [reason, count] : tally.reasons) std::cout << ", " << count << ' ' << reason;
    std::cout << "; " << tally.ignoredByChance << " ignored it by chance\n";
}

// The three nearest answerers with call sounds answer aloud; the rest come silently.
void KRAnimalCallSystem::scheduleAnswers(std::vector<Answerer>& answerers, const glm::vec3& position, double time,
                                         bool hosting)
{
    std::size_t audible = 0;
    for (const Answerer& answerer : answerers) {
        const std::uint64_t id = answerer.creature->getUniqueId();
        if (audible >= kMostAudibleAnswers) {
            std::cout << "[AnimalCall] AI " << id << " responding (no audio - limit reached)\n";
            continue;
        }
        const HuntableCallInfo* info = callsOfGroup(callGroupOf(answerer.creature->kindIndex));
        if (!info) continue;
        const double delay = kAnswerDelayMin + kAnswerDelaySpread * unitDraw();
        pending.push_back(responseOf(*answerer.creature, *info, time + delay, hosting));
        std::cout << "[AnimalCall] AI " << id << " will respond in " << delay << "s at "
                  << std::sqrt(horizontalDistanceSq(answerer.creature->position, position)) / kTile << " tiles"
                  << " callRadius=" << info->callRadius << "\n";
        ++audible;
    }
}

KRAnimalCallSystem::PendingResponse KRAnimalCallSystem::responseOf(const KRClassicAIController& creature,
                                                                   const HuntableCallInfo& info, double due,
                                                                   bool hosting)
{
    const std::size_t k = randomIndex(info.sounds.size());
    PendingResponse response;
    response.dueTime = due;
    response.position = creature.position;
    response.radius = info.callRadius;
    response.sound = info.sounds[k];
    if (k < info.portableIds.size()) response.portableId = info.portableIds[k];
    response.creatureId = creature.getUniqueId();
    response.sendToGuests = hosting;
    return response;
}

void KRAnimalCallSystem::playResponse(std::uint64_t creatureId, const glm::vec3& position, float radius,
                                      const std::string& sound)
{
    if (!audio) return;
    try {
        auto source = legacySource(sound, KRAudioSource::Category::Creatures);
        source->setGain(kAnswerGain);
        source->setPosition(position);
        source->setMaxDistance(static_cast<int>(2.0f * radius * kTile));
        source->setClampDistance(kAnswerClampDistance);
        source->setRolloffFactor(1.0f);
        DistantVoice::applyLandscape(*source, kLandscapeDistance, kLandscapeMix);
        audio->playDelayed(source, DistantVoice::propagationDelayTo(position));
        std::cout << "[AnimalCall] AI " << creatureId << " responding at [" << position.x << "," << position.y << ","
                  << position.z << "] callRadius=" << radius << " with sound: " << sound << "\n";
    } catch (const std::exception& error) {
        std::cout << "[AnimalCall] Failed to play AI response: " << error.what() << "\n";
    }
}

void KRAnimalCallSystem::update(double time)
{
    std::vector<PendingResponse> later;
    std::vector<PendingResponse> due;
    for (PendingResponse& response : pending) (response.dueTime <= time ? due : later).push_back(std::move(response));
    pending = std::move(later);
    for (const PendingResponse& response : due) {
        playResponse(response.creatureId, response.position, response.radius, response.sound);
        if (response.sendToGuests && !response.portableId.empty() && connectedAsHost())
            networkManager()->sendAICallResponse(response.creatureId, response.position, response.radius,
                                                 response.portableId);
    }
}

// ---- call-outs ----

std::int32_t KRAnimalCallSystem::callOut(double time, const CallOutRequest& request, double spread)
{
    if (!creatures) return 0;
    std::vector<std::int32_t> groups;
    if (!request.species.empty()) {
        for (const auto& [id, named] : speciesNames) {
            if (named.first == request.species) groups.push_back(callGroupOf(id));
        }
        if (groups.empty()) {
            std::cout << "[AnimalCall] Call-out: no " << request.species << " in this hunt\n";
            return 0;
        }
    }
    std::vector<KRClassicAIController*> candidates = callOutCandidates(request, groups);
    const std::size_t offered = candidates.size();
    const std::int32_t count = callOutCount(request, candidates);
    const bool hosting = connectedAsHost();
    for (std::int32_t at = 0; at < count; ++at) {
        const KRClassicAIController& creature = *candidates[static_cast<std::size_t>(at)];
        const double due = time + std::max(spread, 0.0) * std::generate_canonical<double, 64>(rng);
        pending.push_back(responseOf(creature, *callsOfGroup(callGroupOf(creature.kindIndex)), due, hosting));
    }
    if (count > 0 || request.species.empty()) {
        std::cout << "[AnimalCall] Call-out: " << count << " of " << offered << (request.dangerous ? " dangerous" : "");
        if (!request.species.empty()) std::cout << ' ' << request.species;
        std::cout << " huntable(s) calling over " << spread << " s\n";
    }
    return count;
}

std::vector<KRClassicAIController*> KRAnimalCallSystem::callOutCandidates(const CallOutRequest& request,
                                                                          const std::vector<std::int32_t>& groups) const
{
    std::vector<KRClassicAIController*> candidates;
    for (KRClassicAIController* creature : *creatures) {
        if (!creature || creature->dead || creature->kindIndex < 0) continue;
        if (request.dangerous && !creature->config.dangerous) continue;
        const std::int32_t group = callGroupOf(creature->kindIndex);
        if (!groups.empty() && std::find(groups.begin(), groups.end(), group) == groups.end()) continue;
        if (callsOfGroup(group)) candidates.push_back(creature);
    }
    return candidates;
}

// All candidates in list order when neither bound is set; else a uniform count between the
// bounds, from a shuffled list.
std::int32_t KRAnimalCallSystem::callOutCount(const CallOutRequest& request,
                                              std::vector<KRClassicAIController*>& candidates)
{
    const auto n = static_cast<std::int32_t>(candidates.size());
    if (request.minCount < 0 && request.maxCount < 0) return n;
    const std::int32_t hi = std::clamp(request.maxCount < 0 ? n : request.maxCount, 0, n);
    const std::int32_t lo = std::min(hi, request.minCount < 0 ? 1 : request.minCount);
    const std::int32_t count = std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    for (std::size_t at = 0; n >= 2 && at + 1 < candidates.size(); ++at) {
        const std::size_t with = std::uniform_int_distribution<std::size_t>(at, candidates.size() - 1)(rng);
        std::swap(candidates[at], candidates[with]);
    }
    return count;
}
