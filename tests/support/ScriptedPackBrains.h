// The pack brains of a test: a maker that hands the pack script director brains playing the
// test's plan for each script name, and a record of every brain made and of what it was told
// (kept after the director destroys the brain).
#pragma once
#include "scripting/KRPackBrain.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace krtest {

class ScriptedPackBrains {
public:
    // What a script does; scripts without a plan load and answer true with no orders.
    struct Plan {
        bool loads = true;
        bool answers = true;             // what think answers
        scripting::PackOrders orders;    // what think gives
        bool faultsOnThink = false;      // a fault retires the brain during think
    };
    // One brain made by the maker.
    struct Record {
        std::string path;
        std::string name;
        nlohmann::json arguments;
        bool hadHost = false;
        std::vector<std::string> calls;               // "think", "shot <id>", "gunshot <id>", "lost <id>"
        std::vector<scripting::PackSenses> thoughts;  // the senses of each think
        bool destroyed = false;
    };

    std::map<std::string, Plan> plans;
    std::vector<std::shared_ptr<Record>> made;
    int hostsMade = 0;

    scripting::KRPackBrainMaker maker();
    std::function<std::shared_ptr<scripting::KRScriptHost>()> hostMaker();
    // The brain made under that name ("pack 4"), the latest when several were; null when none.
    std::shared_ptr<Record> brain(const std::string& name) const;
};

} // namespace krtest
