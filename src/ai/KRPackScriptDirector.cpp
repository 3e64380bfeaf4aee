#include "ai/KRPackScriptDirector.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRHeading.h"
#include "ai/KRPackManager.h"

#include <algorithm>

namespace {

const char* orderName(std::uint8_t mode)
{
    switch (mode) {
    case scripting::PackOrder::Attack: return "attack";
    case scripting::PackOrder::Move: return "move";
    default: return "classic";
    }
}

float bearingFrom(const glm::vec3& from, const glm::vec3& to)
{
    return KRHeading::compassDegrees(to.x - from.x, to.z - from.z);
}

bool chasing(const KRClassicAIController& creature) { return creature.state == AIState::ACTIVE; }

} // namespace

KRPackScriptDirector::KRPackScriptDirector(Dependencies deps) : deps(std::move(deps)) {}

// Brains go before the host they run on; members are not handed back.
KRPackScriptDirector::~KRPackScriptDirector()
{
    entries.clear();
    host.reset();
}

void KRPackScriptDirector::update(double now, double dt)
{
    creatureList = deps.creatures ? deps.creatures() : nullptr;
    indexed = false;
    if (!creatureList || !deps.packManager) {
        entries.clear();
        return;
    }
    dropVanishedPacks(now, dt);
    std::vector<std::uint32_t> ids = deps.packManager->packIds();
    std::sort(ids.begin(), ids.end());
    for (const std::uint32_t id : ids) {
        const Pack* pack = deps.packManager->getPack(id);
        if (!pack || pack->config.script.empty() || pack->members.empty()) continue;
        if (!entries.count(id)) startBrain(*pack, now);
        const auto found = entries.find(id);
        if (found == entries.end()) continue;
        Entry& entry = found->second;
        if (!entry.brain->thinking() || entry.nextTick > now) continue;
        entry.nextTick = now + kTickSeconds;
        indexCreatures();
        tick(*pack, entry, now, dt);
    }
}

// A pack that is gone or empty loses every former member, and its brain.
void KRPackScriptDirector::dropVanishedPacks(double now, double dt)
{
    for (auto at = entries.begin(); at != entries.end();) {
        const Pack* pack = deps.packManager->getPack(at->first);
        if (pack && !pack->members.empty()) {
            ++at;
            continue;
        }
        indexCreatures();
        lose(at->second, senses({}, now, dt), {});
        at = entries.erase(at);
    }
}

// A script that once failed to start is never tried again this session.
void KRPackScriptDirector::startBrain(const Pack& pack, double now)
{
    const std::string& script = pack.config.script;
    if (failedScripts.count(script)) return;
    if (!host && deps.makeHost) host = deps.makeHost();
    std::unique_ptr<scripting::KRPackBrain> brain;
    if (deps.makeBrain) brain = deps.makeBrain(host, script, "pack " + std::to_string(pack.id), pack.config.scriptConfig);
    if (!brain || !brain->thinking()) {
        failedScripts.insert(script);
        return;
    }
    Entry entry;
    entry.brain = std::move(brain);
    entry.nextTick = now + static_cast<double>(pack.id % 4) * kStaggerSeconds;
    entries.emplace(pack.id, std::move(entry));
}

void KRPackScriptDirector::tick(const Pack& pack, Entry& entry, double now, double dt)
{
    const Creatures live = liveMembers(pack);
    if (live.empty()) return;
    const scripting::PackSenses sensed = senses(live, now, dt);
    lose(entry, sensed, live);
    eventBuffer.clear();
    for (KRClassicAIController* member : live) {
        for (const scripting::PackEvent& event : member->takePackEvents()) eventBuffer.push_back(event);
    }
    deliver(entry, sensed);
    scripting::PackOrders orders;
    const bool steers = entry.brain->think(sensed, orders);
    if (!entry.brain->thinking() || !steers) {
        handBack(live);
        return;
    }
    for (KRClassicAIController* member : live) {
        const std::uint64_t id = member->getUniqueId();
        const auto given = std::find_if(orders.begin(), orders.end(), [id](const auto& order) { return order.first == id; });
        member->setPackScripted(true);
        member->setPackOrder(given != orders.end() ? given->second : scripting::PackOrder{});
    }
}

// Members gone since the last tick: their pending events are delivered and they return to their
// own AI (when their controller is still there), then the brain hears of the loss.
void KRPackScriptDirector::lose(Entry& entry, const scripting::PackSenses& sensed, const Creatures& live)
{
    for (const std::uint64_t id : entry.members) {
        const bool stays = std::any_of(live.begin(), live.end(), [id](const auto* c) { return c->getUniqueId() == id; });
        if (stays) continue;
        const auto found = creatureById.find(id);
        if (found != creatureById.end()) {
            eventBuffer = found->second->takePackEvents();
            deliver(entry, sensed);
            handBack({found->second});
        }
        entry.brain->onMemberLost(sensed, id);
    }
    entry.members.clear();
    for (const KRClassicAIController* member : live) entry.members.push_back(member->getUniqueId());
}

void KRPackScriptDirector::deliver(Entry& entry, const scripting::PackSenses& sensed)
{
    for (const scripting::PackEvent& event : eventBuffer) {
        if (event.kind == scripting::PackEvent::Kind::Shot)
            entry.brain->onShot(sensed, event);
        else
            entry.brain->onGunshot(sensed, event);
    }
    eventBuffer.clear();
}

void KRPackScriptDirector::handBack(const Creatures& creatures)
{
    for (KRClassicAIController* creature : creatures) creature->setPackScripted(false);
}

void KRPackScriptDirector::indexCreatures()
{
    if (indexed) return;
    indexed = true;
    creatureById.clear();
    for (KRClassicAIController* creature : *creatureList) {
        if (creature) creatureById[creature->getUniqueId()] = creature;
    }
}

KRPackScriptDirector::Creatures KRPackScriptDirector::liveMembers(const Pack& pack) const
{
    Creatures live;
    for (const std::uint64_t id : pack.members) {
        const auto found = creatureById.find(id);
        if (found != creatureById.end() && !found->second->dead) live.push_back(found->second);
    }
    return live;
}

scripting::PackSenses KRPackScriptDirector::senses(const Creatures& live, double now, double dt) const
{
    scripting::PackSenses sensed;
    sensed.now = now;
    sensed.dt = static_cast<float>(dt);
    if (live.empty()) return sensed;
    const KRClassicAIController& leader = *live.front();
    const float tile = leader.tileLength();
    sensed.engaged = chasing(leader);
    const KRClassicAIController::PlayerInfo* prey = sensed.engaged ? leader.trackedHunter() : nullptr;
    sensed.hasPrey = prey != nullptr;
    const glm::vec3 target = prey ? prey->position : leader.position;
    if (prey) {
        sensed.preyDistance = KRHeading::groundDistance(leader.position, target) / tile;
        sensed.preyBearing = bearingFrom(leader.position, target);
        sensed.preySpeed = prey->speed / tile;
        sensed.preyCrouched = prey->crouched;
    }
    for (const KRClassicAIController* creature : live) {
        scripting::PackMemberSense member;
        member.id = creature->getUniqueId();
        member.leader = creature == &leader;
        member.health = creature->maxHealth > 0.0f ? creature->health / creature->maxHealth : 0.0f;
        member.engaged = chasing(*creature);
        if (prey) {
            member.preyBearing = bearingFrom(target, creature->position);
            member.preyDistance = KRHeading::groundDistance(target, creature->position) / tile;
        }
        member.leaderBearing = bearingFrom(leader.position, creature->position);
        member.leaderDistance = KRHeading::groundDistance(leader.position, creature->position) / tile;
        const glm::vec3 look = creature->getLookDirection();
        member.facing = KRHeading::compassDegrees(look.x, look.z);
        member.arrived = creature->orderArrived;
        member.order = orderName(creature->packOrder.mode);
        sensed.members.push_back(std::move(member));
    }
    return sensed;
}
