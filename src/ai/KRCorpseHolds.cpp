#include "ai/KRCorpseHolds.h"

#include "ai/KRClassicAIController.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <utility>

namespace {

bool sprays(const KRHoldFountainSpec& f) { return f.seconds > 0.0f && f.height > 0.0f && f.rate > 0.0f; }

std::array<float, 7> specWire(const KRVictimHoldSpec& s)
{
    return {s.anchorFollowRate, s.anchorMaxSpeed, s.anchorSmoothing, s.anchorPull,
            s.heldLinearDamping, s.heldAngularDamping, s.releaseFling};
}

KRVictimHoldSpec specOf(const std::array<float, 7>& w) { return {w[0], w[1], w[2], w[3], w[4], w[5], w[6]}; }

std::int16_t wireBone(std::int32_t bone) { return static_cast<std::int16_t>(std::clamp(bone, -2, 32767)); }

template <typename Fn>
const Fn& requiredHoldDependency(const Fn& fn, const char* name)
{
    if (!fn) {
        std::cerr << "[Ragdoll] KRCorpseHolds needs its " << name << " dependency" << std::endl;
        std::abort();
    }
    return fn;
}

} // namespace

KRCorpseHolds::KRCorpseHolds(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

KRCorpseHolds::Part KRCorpseHolds::partNamed(const std::string& name)
{
    if (name == "head") return Part::Head;
    if (name == "torso") return Part::Torso;
    if (name == "neck") return Part::Neck;
    return Part::Feet;
}

const char* KRCorpseHolds::nameOf(Part part)
{
    switch (part) {
    case Part::Head: return "head";
    case Part::Torso: return "torso";
    case Part::Neck: return "neck";
    default: return "feet";
    }
}

std::string KRCorpseHolds::partFor(const std::string& anchor, bool stockBody, bool eatsWhole)
{
    if (anchor == "none") return {};
    if (!anchor.empty()) return anchor;
    return stockBody && eatsWhole ? "neck" : "";
}

bool KRCorpseHolds::take(std::uint64_t body, Part part, const glm::vec3& point, const KRVictimHoldSpec& spec)
{
    KRHunterRagdoll* ragdoll = requiredHoldDependency(m_deps.bodyFor, "bodyFor")(body);
    return ragdoll && ragdoll->anchorTo(part, point, &spec);
}

bool KRCorpseHolds::takeForAnimal(std::uint64_t body, const KRClassicAIController& creature, Part part,
                                  const KRVictimHoldSpec& spec)
{
    return takeAsAnimal(body, creature, part, spec, false);
}

bool KRCorpseHolds::takeForCarry(std::uint64_t body, const KRClassicAIController& creature)
{
    return takeAsAnimal(body, creature, Part::Feet, carryHold, true);
}

bool KRCorpseHolds::takeAsAnimal(std::uint64_t body, const KRClassicAIController& creature, Part part,
                                 const KRVictimHoldSpec& spec, bool carry)
{
    const std::string& name = creature.config.name;
    KRHunterRagdoll* ragdoll = requiredHoldDependency(m_deps.bodyFor, "bodyFor")(body);
    if (!ragdoll) {
        std::cout << "[Ragdoll] " << name << " wants the body by the " << nameOf(part)
                  << " but nothing crumpled under key " << body << "\n";
        return false;
    }
    if (!ragdoll->anchorTo(part, creature.getAnchorPosition(), &spec)) {
        std::cout << "[Ragdoll] " << name << " could not take the body by the " << nameOf(part)
                  << " (no such part, or it is already held or at rest)\n";
        return false;
    }
    Entry entry;
    entry.kind = Creature;
    entry.body = body;
    entry.holder = creature.getUniqueId();
    entry.attached = true;
    entry.part = part;
    entry.carry = carry;
    entry.fountain = carry ? KRHoldFountainSpec{0.0f, 4.0f, 300.0f} : creature.config.holdFountain;
    m_entries.push_back(entry);
    std::cout << "[Ragdoll] " << name << " takes the body by the " << nameOf(part)
              << (sprays(entry.fountain) ? ", and the blood goes up" : "") << "\n";
    tellTaken(body, creature, part, spec, entry);
    return true;
}

void KRCorpseHolds::tellTaken(std::uint64_t body, const KRClassicAIController& creature, Part part,
                              const KRVictimHoldSpec& spec, const Entry& entry) const
{
    if (!m_deps.tellHold) return;
    Network::KillHoldWire wire;
    wire.flags = entry.carry ? Network::KillHoldWire::kTaken | Network::KillHoldWire::kCarry
                             : Network::KillHoldWire::kTaken;
    wire.victim = static_cast<std::uint8_t>(body & 0xFF);
    wire.holder = creature.getUniqueId();
    wire.part = static_cast<std::uint8_t>(part);
    wire.anchorBone = wireBone(creature.config.anchorBone);
    const glm::vec3& offset = creature.config.anchorOffset;
    wire.anchorPoint = {offset.x, offset.y, offset.z};
    wire.spec = specWire(spec);
    if (sprays(entry.fountain)) wire.fountain = {entry.fountain.seconds, entry.fountain.height, entry.fountain.rate};
    m_deps.tellHold(wire);
}

bool KRCorpseHolds::takeForCreaturePlayer(std::uint64_t body, std::uint8_t player, const std::string& name,
                                          std::int32_t anchorBone, const glm::vec3& anchorPoint, Part part,
                                          const KRVictimHoldSpec& spec, double until)
{
    KRHunterRagdoll* ragdoll = requiredHoldDependency(m_deps.bodyFor, "bodyFor")(body);
    if (!ragdoll) {
        std::cout << "[Ragdoll] " << name << " wants the body by the " << nameOf(part)
                  << " but nothing crumpled under key " << body << "\n";
        return false;
    }
    const KRRemotePlayerController* worn = requiredHoldDependency(m_deps.playerBodyOf, "playerBodyOf")(player);
    if (!worn) {
        std::cout << "[Ragdoll] " << name << " wants the body by the " << nameOf(part) << " but wears no body here\n";
        return false;
    }
    const auto point = requiredHoldDependency(m_deps.anchorPointOnBody, "anchorPointOnBody")(*worn, anchorBone, anchorPoint);
    if (!point) {
        std::cout << "[Ragdoll] " << name << " wants the body by the " << nameOf(part)
                  << " but has no jaws to hold it with (anchorBone " << anchorBone << ")\n";
        return false;
    }
    if (!ragdoll->anchorTo(part, *point, &spec)) {
        std::cout << "[Ragdoll] " << name << " could not take the body by the " << nameOf(part)
                  << " (no such part, or it is already held or at rest)\n";
        return false;
    }
    Entry entry;
    entry.kind = CreaturePlayer;
    entry.body = body;
    entry.holder = player;
    entry.anchorBone = anchorBone;
    entry.anchorPoint = anchorPoint;
    entry.until = until;
    entry.attached = true;
    entry.part = part;
    m_entries.push_back(entry);
    std::cout << "[Ragdoll] " << name << " (player " << static_cast<int>(player) << ") takes the body by the "
              << nameOf(part) << "\n";
    return true;
}

bool KRCorpseHolds::takeForPlayerCarry(std::uint64_t body, std::uint8_t player, const std::string& name)
{
    if (!takeForCreaturePlayer(body, player, name, -1, glm::vec3(0.0f), Part::Feet, carryHold,
                               std::numeric_limits<double>::infinity()))
        return false;
    m_entries.back().carry = true;
    if (m_deps.tellHold) {
        Network::KillHoldWire wire;
        wire.flags = Network::KillHoldWire::kTaken | Network::KillHoldWire::kCarry | Network::KillHoldWire::kHolderIsPlayer;
        wire.victim = static_cast<std::uint8_t>(body & 0xFF);
        wire.holder = player;
        wire.spec = specWire(carryHold);
        m_deps.tellHold(wire);
    }
    return true;
}

std::vector<std::uint64_t> KRCorpseHolds::carried() const
{
    std::vector<std::uint64_t> bodies;
    for (const Entry& entry : m_entries)
        if (entry.carry) bodies.push_back(entry.body);
    return bodies;
}

bool KRCorpseHolds::playerCarries(std::uint8_t player) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.kind == CreaturePlayer && e.holder == player && e.carry;
    });
}

void KRCorpseHolds::letGo(std::uint64_t body, const std::string& reason)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].body == body && m_entries[i].carry) {
            end(i, reason);
            return;
        }
    }
}

void KRCorpseHolds::onHostHold(const Network::KillHoldWire& message, double now)
{
    if (!message.allFinite()) {
        std::cout << "[Ragdoll] a hold from the host for body " << static_cast<int>(message.victim)
                  << " carries values that are not numbers; ignored\n";
        return;
    }
    const std::uint64_t body = requiredHoldDependency(m_deps.bodyIdOf, "bodyIdOf")(message.victim);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.body == body && ((e.kind == CreaturePlayer && e.carry) || e.kind == HostCreature);
    });
    const bool taken = (message.flags & Network::KillHoldWire::kTaken) != 0;
    if (found != m_entries.end())
        end(static_cast<std::size_t>(found - m_entries.begin()),
            taken ? "the host's animal took it again" : "the host's animal let go");
    if (!taken) return;
    const bool byPlayer = (message.flags & Network::KillHoldWire::kHolderIsPlayer) != 0;
    Entry entry;
    entry.kind = byPlayer ? CreaturePlayer : HostCreature;
    entry.body = body;
    entry.holder = message.holder;
    entry.anchorBone = message.anchorBone;
    entry.anchorPoint = {message.anchorPoint[0], message.anchorPoint[1], message.anchorPoint[2]};
    entry.until = byPlayer ? std::numeric_limits<double>::infinity() : 0.0;
    entry.createdAt = now;
    entry.part = static_cast<Part>(std::min<std::uint8_t>(message.part, 3));
    entry.spec = specOf(message.spec);
    entry.carry = (message.flags & Network::KillHoldWire::kCarry) != 0;
    entry.fountain = {std::clamp(message.fountain[0], 0.0f, 10.0f), std::clamp(message.fountain[1], 0.0f, 12.0f),
                      std::clamp(message.fountain[2], 0.0f, 1200.0f)};
    m_entries.push_back(entry);
    std::cout << "[Ragdoll] the host's animal " << message.holder << " takes body " << static_cast<int>(message.victim)
              << " by the " << nameOf(entry.part) << "\n";
}

KRCorpseHolds::Jaws KRCorpseHolds::jawsOnBody(const KRRemotePlayerController* body, const Entry& entry,
                                              const char* noBody, const char* noPoint) const
{
    if (!body) return {std::nullopt, noBody};
    auto point = requiredHoldDependency(m_deps.anchorPointOnBody, "anchorPointOnBody")(*body, entry.anchorBone, entry.anchorPoint);
    if (!point) return {std::nullopt, noPoint};
    return {point, {}};
}

KRCorpseHolds::Jaws KRCorpseHolds::jawsOf(const Entry& entry, double now) const
{
    if (entry.kind == Creature) {
        const KRClassicAIController* creature = requiredHoldDependency(m_deps.creatureFor, "creatureFor")(entry.holder);
        if (!creature) return {std::nullopt, "the killer is gone"};
        if (creature->dead) return {std::nullopt, "the killer is dead"};
        if (creature->feeding || creature->dive.phase == KRCreatureDive::kCarry) return {creature->getAnchorPosition(), {}};
        return {std::nullopt, entry.carry ? "the carrier let go" : "the killer stopped feeding"};
    }
    if (entry.kind == CreaturePlayer) {
        const KRRemotePlayerController* worn =
            requiredHoldDependency(m_deps.playerBodyOf, "playerBodyOf")(static_cast<std::uint8_t>(entry.holder));
        if (!worn) return {std::nullopt, "the killer has no body"};
        if (now >= entry.until) return {std::nullopt, "the kill hold ran out"};
        return jawsOnBody(worn, entry, "the killer has no body", "no anchor point on the killer");
    }
    return jawsOnBody(requiredHoldDependency(m_deps.hostCreatureBodyOf, "hostCreatureBodyOf")(entry.holder), entry,
                      "the host's animal is gone or dead", "no anchor point on the host's animal");
}

void KRCorpseHolds::update(double now, double dt)
{
    std::size_t i = 0;
    while (i < m_entries.size())
        if (updateEntry(i, now, dt)) ++i;
}

bool KRCorpseHolds::updateEntry(std::size_t index, double now, double dt)
{
    Entry& entry = m_entries[index];
    KRHunterRagdoll* ragdoll = requiredHoldDependency(m_deps.bodyFor, "bodyFor")(entry.body);
    if (entry.attached && !ragdoll) {
        end(index, "the body is gone");
        return false;
    }
    if (!entry.attached && !ragdoll) {
        if (now - entry.createdAt < kMirrorWaitSeconds) return true;
        end(index, "the body never crumpled here");
        return false;
    }
    const Jaws jaws = jawsOf(entry, now);
    if (!jaws.point) {
        end(index, jaws.reason);
        return false;
    }
    if (!entry.attached) {
        if (!ragdoll->anchorTo(entry.part, *jaws.point, &entry.spec)) {
            end(index, "it could not be taken (no such part, or already held or at rest)");
            return false;
        }
        entry.attached = true;
        std::cout << "[Ragdoll] the host's animal " << entry.holder << " has body " << (entry.body & 0xFF)
                  << " by the " << nameOf(entry.part) << "\n";
    }
    ragdoll->moveAnchor(*jaws.point, static_cast<float>(dt));
    sprayFountain(entry, *jaws.point, now, dt);
    return true;
}

void KRCorpseHolds::sprayFountain(Entry& entry, const glm::vec3& at, double now, double dt)
{
    if (!sprays(entry.fountain) || !m_deps.sprayBlood) return;
    if (entry.fountainStart < 0.0) entry.fountainStart = now;
    const float elapsed = static_cast<float>(now - entry.fountainStart);
    if (elapsed >= entry.fountain.seconds) return;
    entry.dropletCarry += entry.fountain.dropletsPerSecond(elapsed) * static_cast<float>(std::max(dt, 0.0));
    if (entry.dropletCarry < 1.0f) return;
    const auto droplets = static_cast<std::int32_t>(entry.dropletCarry);
    entry.dropletCarry -= static_cast<float>(droplets);
    m_deps.sprayBlood(at, droplets, entry.fountain.height * entry.fountain.strength(elapsed));
}

void KRCorpseHolds::end(std::size_t index, const std::string& reason)
{
    const Entry entry = m_entries[index];
    if (entry.attached) {
        if (KRHunterRagdoll* ragdoll = requiredHoldDependency(m_deps.bodyFor, "bodyFor")(entry.body)) ragdoll->releaseAnchor();
    }
    std::cout << "[Ragdoll] the hold on body " << entry.body << " ends: " << reason << "\n";
    if (m_deps.tellHold && (entry.kind == Creature || (entry.kind == CreaturePlayer && entry.carry))) {
        Network::KillHoldWire release = Network::KillHoldWire::release(static_cast<std::uint8_t>(entry.body & 0xFF));
        m_deps.tellHold(release);
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}
