// The header of one mod as the mod list shows it: name, description, authors, type, version,
// changelog, and how it is offered (a load mode of its own, an (All)-only add-on, a provider).
#pragma once
#include <string>
#include <utility>
#include <vector>

// The eleven mod types a mod may declare, in menu order.
const std::vector<std::string>& KRModTypeVocabulary();

struct KRModInfo {
    std::string name;
    std::string description;
    std::vector<std::pair<std::string, std::string>> authors;  // (name, role)
    std::string type = "Not Specified";
    std::string path;               // the mod folder
    bool loaded = false;
    std::string error;              // why a failed mod did not load
    std::string version;
    std::string versionDisplay;
    std::string changelog;          // CHANGELOG.md, whole
    bool hasChangelog = false;
    bool hasMenu = false;           // a menu.json exists in the folder
    bool canonicalProvider = false;
    bool ownLoadMode = false;       // offered as a game of its own
    bool allModeOnly = false;       // an add-on offered only under "(All)"
};
