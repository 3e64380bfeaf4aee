// A mission entry: a scripted hunt with its script and the files it needs.
#pragma once
#include <string>
#include <vector>

struct ConfigMission {
    std::string id;
    std::string name;
    std::string description;
    std::string script;
    std::string modFolder;
    std::vector<std::string> files;

    bool operator==(const ConfigMission&) const = default;
};
