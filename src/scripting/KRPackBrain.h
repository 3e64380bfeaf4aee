// The mind of one creature pack: a script that is handed the pack as its leader sees it, hears
// the members' shots and losses, and answers with an order per member. The pack script director
// makes one per pack through a maker, on the session's shared host, and reads `thinking` after
// every decision: a brain that failed to load, defines no decision or was retired by its faults
// never steers again. Main thread only.
#pragma once
#include "scripting/KRScriptHost.h"
#include "scripting/PackScriptRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace scripting {

class KRPackBrain {
public:
    virtual ~KRPackBrain() = default;

    // Loaded, defines its decision, and not retired.
    virtual bool thinking() const = 0;
    // Runs the decision; true when it ran cleanly, with the orders it gave (cleared first).
    virtual bool think(const PackSenses& senses, PackOrders& orders) = 0;
    // A bullet reached a member.
    virtual void onShot(const PackSenses& senses, const PackEvent& event) = 0;
    // A member heard a shot.
    virtual void onGunshot(const PackSenses& senses, const PackEvent& event) = 0;
    virtual void onMemberLost(const PackSenses& senses, std::uint64_t creature) = 0;
    // The handle the script knows a creature by, issued on first sight and never reused.
    virtual std::int32_t handleFor(std::uint64_t creature) = 0;
    // The creature of a handle; 0 for a handle this brain never issued.
    virtual std::uint64_t idForHandle(std::int32_t handle) const = 0;
};

// Makes a brain from the shared host, the resolved script path, the name it logs under
// ("pack " and the pack's number) and the spawn's herd object.
using KRPackBrainMaker = std::function<std::unique_ptr<KRPackBrain>(
    std::shared_ptr<KRScriptHost> host, const std::string& path, const std::string& name,
    const nlohmann::json& arguments)>;

} // namespace scripting
