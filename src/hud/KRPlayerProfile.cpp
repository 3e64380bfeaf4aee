#include "hud/KRPlayerProfile.h"

#include <map>
#include <mutex>

namespace {

struct StartingScores {
    std::mutex mutex;
    std::map<std::string, std::int32_t> byName;
};

StartingScores& startingScores() {
    static StartingScores table;
    return table;
}

} // namespace

void KRPlayerProfile::setModStartingScore(const std::string& name, std::int32_t score) {
    if (name.empty())
        return;
    StartingScores& table = startingScores();
    std::lock_guard lock(table.mutex);
    table.byName[name] = score;
}

std::optional<std::int32_t> KRPlayerProfile::modStartingScore(const std::string& name) {
    StartingScores& table = startingScores();
    std::lock_guard lock(table.mutex);
    auto found = table.byName.find(name);
    return found != table.byName.end() ? std::optional(found->second) : std::nullopt;
}
