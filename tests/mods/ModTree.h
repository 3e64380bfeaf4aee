// A game installation for mod tests (see resources/GameTree.h) with helpers that write mods.
#pragma once
#include "resources/GameTree.h"

#include "mods/KRModLoader.h"

namespace krtest {

class ModTree : public GameTree {
public:
    // Writes mods/<folder>/mod.json and returns the mod folder.
    std::filesystem::path addMod(const std::string& folder, const nlohmann::json& descriptor) const {
        writeFile(mods / folder / "mod.json", descriptor.dump());
        return mods / folder;
    }
    // Loads every mod with the tree's base folder; returns the log.
    std::string load(KRModLoader& loader, bool* result = nullptr) const {
        return capturedLog([&] {
            const bool loaded = loader.loadMods(base.string());
            if (result)
                *result = loaded;
        });
    }
};

} // namespace krtest
