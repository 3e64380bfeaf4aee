// A mission entry: a scripted hunt with its script and the files it needs.
#pragma once
#include <string>
#include <vector>

struct ConfigMission {
    std::string id;           // the namespace, a dot and the entry's id
    std::string name;
    std::string description;
    std::string script;       // resolved script path
    std::string source;       // empty for the configuration, the mod folder's name for a mod
    std::vector<std::string> files; // further files, resolved, in order

    bool operator==(const ConfigMission&) const = default;
};
