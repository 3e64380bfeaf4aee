// One mod published in the mod store's catalogue: its id (the key under "mods") and version.
#pragma once
#include <string>

struct PublishedMod {
    std::string id;
    std::string version;
};
