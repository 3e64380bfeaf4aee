// Where a trophy's model is found again: its resource id, its stored path as given, made portable
// or from its known top folder (a path written on another machine), else the spawn's model.
#include <gtest/gtest.h>

#include "hud/core/KRPlayerProfile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

namespace {

struct ModelCase {
    const char* name;
    std::string modelRef;
    std::string modelPath;    // "<data>" stands for the data folder
    std::string spawnId;
    std::string expected;     // likewise; the stored path itself when nothing is found
};

std::string expand(std::string text, const std::string& data)
{
    const std::string marker = "<data>";
    if (const std::size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), data);
    return text;
}

TEST(PlayerTrophyModel, TheFirstPlaceThatExistsWinsAndNothingFoundKeepsTheStoredPath)
{
    krtest::TempDirectory home;
    krtest::ScopedEnvironment environment;
    environment.set("HOME", home.path().string());
    environment.set("XDG_DATA_HOME", (home / "user").string());
    const std::filesystem::path data = home / "data";
    krtest::writeFile(data / "game" / "models" / "rex.car", "model");
    krtest::writeFile(data / "game" / "models" / "raptor.car", "model");
    const std::string spawnModel = (data / "game" / "models" / "raptor.car").string();
    const auto lookup = [&spawnModel](const std::string& spawnId) {
        return spawnId == "base.Raptor" ? spawnModel : std::string();
    };
    const std::string rex = (data / "game" / "models" / "rex.car").string();
    const std::vector<ModelCase> cases = {
        {"the resource id", "base://game/models/rex.car", "gone.car", "", rex},
        {"the stored path as it is", "", rex, "", rex},
        {"a relative path under the data folder", "", "game/models/rex.car", "", rex},
        {"a path from another machine, by its game folder", "", "C:\\Games\\Tarvok\\game\\models\\rex.car", "", rex},
        {"a path from another layout, by its game folder", "", "/old/install/runtime/game/models/rex.car", "", rex},
        {"the spawn's model when the stored one is gone", "base://game/models/gone.car", "/old/gone.car", "base.Raptor",
         spawnModel},
        {"an unknown spawn keeps the stored path", "", "/old/gone.car", "base.Other", "/old/gone.car"},
        {"nothing stored and no spawn gives nothing", "", "", "", ""},
        {"a resource id that climbs out is not followed", "base://../outside.car", "", "", ""},
    };
    krtest::writeFile(home / "outside.car", "model");
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        KRPlayerTrophy trophy;
        trophy.modelRef = c.modelRef;
        trophy.modelPath = expand(c.modelPath, data.string());
        trophy.spawnId = c.spawnId;
        EXPECT_EQ(std::filesystem::path(trophy.resolveModelPath(data, lookup)).lexically_normal(),
                  std::filesystem::path(expand(c.expected, data.string())).lexically_normal());
    }
}

} // namespace
