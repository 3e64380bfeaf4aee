// The creatures of a session's spawn list that the hunter may drive, and the searchable list
// that shows them grouped under their spawn groups' titles.
#pragma once
#include "config/ConfigSpawn.h"

#include <functional>
#include <string>
#include <vector>

class KRPossessRoster {
public:
    using IndexCallback = std::function<void(int)>;

    KRPossessRoster(std::vector<ConfigSpawn> spawns, std::vector<SpawnGroup> groups);

    const std::vector<ConfigSpawn>& spawns() const { return m_spawns; }
    static std::string displayName(const ConfigSpawn& spawn) { return spawn.displayName(); }
    // Whether the filter (case-insensitive) is empty or found in the entry's name or its mod's folder.
    static bool matches(const ConfigSpawn& spawn, const std::string& filter);

    // Draws the matching entries inside the current ImGui window: onSelect on a click,
    // onActivate on a double click. Scrolls to the selected entry when the window appears.
    void draw(const char* filter, int selected, const IndexCallback& onSelect, const IndexCallback& onActivate) const;

private:
    std::string groupTitle(const ConfigSpawn& spawn) const;

    std::vector<ConfigSpawn> m_spawns;
    std::vector<SpawnGroup> m_groups;
};
