// Runs the script brains of creature packs. Once a frame, before the creature AI, it looks over
// the packs, makes a brain for every pack whose herd names a script, and four times a second per
// pack hands the brain the pack's senses and the events its members collected, lets it think, and
// turns its answer into orders for the members, or hands the members back to their own AI. It
// notices members that left and packs that vanished. One per game session; main thread only.
#pragma once
#include "scripting/KRPackBrain.h"
#include "scripting/KRScriptHost.h"
#include "scripting/PackScriptRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class KRClassicAIController;
class KRPackManager;
struct Pack;

class KRPackScriptDirector {
public:
    using Creatures = std::vector<KRClassicAIController*>;
    static constexpr double kTickSeconds = 0.25;
    static constexpr double kStaggerSeconds = 0.0625;   // first ticks spread by the pack id mod 4

    struct Dependencies {
        std::function<const Creatures*()> creatures;   // the session's creatures, or null
        KRPackManager* packManager = nullptr;
        // The script host and the brains on it; without them no pack gets a brain.
        std::function<std::shared_ptr<scripting::KRScriptHost>()> makeHost;
        scripting::KRPackBrainMaker makeBrain;
    };
    struct Entry {
        std::unique_ptr<scripting::KRPackBrain> brain;
        std::vector<std::uint64_t> members;   // the live members at the last tick
        double nextTick = 0.0;                // game time
    };

    explicit KRPackScriptDirector(Dependencies deps);
    ~KRPackScriptDirector();
    KRPackScriptDirector(const KRPackScriptDirector&) = delete;
    KRPackScriptDirector& operator=(const KRPackScriptDirector&) = delete;

    void update(double now, double dt);
    // The pack as its acting leader (the first live member) sees it.
    scripting::PackSenses senses(const Creatures& live, double now, double dt) const;

    bool hasBrain(std::uint32_t pack) const { return entries.count(pack) > 0; }
    const std::set<std::string>& scriptsThatFailed() const { return failedScripts; }

private:
    void dropVanishedPacks(double now, double dt);
    void startBrain(const Pack& pack, double now);
    void tick(const Pack& pack, Entry& entry, double now, double dt);
    void lose(Entry& entry, const scripting::PackSenses& senses, const Creatures& live);
    void deliver(Entry& entry, const scripting::PackSenses& senses);
    void handBack(const Creatures& creatures);
    void indexCreatures();
    Creatures liveMembers(const Pack& pack) const;

    Dependencies deps;
    std::shared_ptr<scripting::KRScriptHost> host;
    std::unordered_map<std::uint32_t, Entry> entries;
    std::set<std::string> failedScripts;
    const Creatures* creatureList = nullptr;   // this update's list
    bool indexed = false;                      // creatureById built this update
    std::unordered_map<std::uint64_t, KRClassicAIController*> creatureById;
    std::vector<scripting::PackEvent> eventBuffer;
};
