// Asset paths that begin with one of the user folders (mods/, maps/, models/, audio/, images/)
// resolve into the user data folder when the file or folder, or the folder it would lie in,
// exists there; everything else resolves under the base folder.
#include <gtest/gtest.h>

#include "config/KRGameConfiguration.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

enum class InUserData { Nothing, File, Folder, ParentFolder };

struct AssetCase {
    std::string path;
    InUserData inUserData;
    bool inBase;
    bool resolvesToUserData;
};

class ConstructPathUserFolderTest : public testing::Test {
protected:
    ConstructPathUserFolderTest() {
        environment.set("XDG_DATA_HOME", (temp / "data").string());
        config.basePath = (temp / "base").string();
    }

    // The expected paths, spelled out from the test's own folders.
    std::string inUserData(const std::string& path) const { return temp.path().string() + "/data/Tarvok/" + path; }
    std::string inBase(const std::string& path) const { return temp.path().string() + "/base/" + path; }

    void place(const AssetCase& asset) const {
        const fs::path user = inUserData(asset.path);
        switch (asset.inUserData) {
        case InUserData::Nothing: break;
        case InUserData::File: krtest::writeFile(user, "user"); break;
        case InUserData::Folder: fs::create_directories(user); break;
        case InUserData::ParentFolder: fs::create_directories(user.parent_path()); break;
        }
        if (asset.inBase)
            krtest::writeFile(inBase(asset.path), "base");
    }

    krtest::TempDirectory temp;
    krtest::ScopedEnvironment environment;
    KRGameConfiguration config;
};

TEST_F(ConstructPathUserFolderTest, UserFolderPathsResolveIntoTheUserDataFolderWhenPresentThere) {
    const AssetCase cases[] = {
        // Each of the five user folders, with a file there (even when the base folder has one too).
        {"mods/pack/a.json", InUserData::File, true, true},
        {"maps/AREA1.MAP", InUserData::File, false, true},
        {"models/RAPTOR.CAR", InUserData::File, true, true},
        {"audio/shot.wav", InUserData::File, false, true},
        {"images/loading.png", InUserData::File, false, true},
        // A folder of that name, and a missing file whose folder exists there.
        {"maps/Swamp", InUserData::Folder, false, true},
        {"models/new/x.car", InUserData::ParentFolder, true, true},
        // Missing from the user data folder: the base folder's path, whether it exists or not.
        {"audio/missing/x.wav", InUserData::Nothing, true, false},
        {"images/none/x.png", InUserData::Nothing, false, false},
        // Not a user folder: compared case-sensitively, and only at the start.
        {"Mods/pack/a.json", InUserData::File, false, false},
        {"game/mods/a.json", InUserData::File, false, false},
        {"modsx/a.json", InUserData::File, false, false},
    };
    for (const AssetCase& asset : cases)
        place(asset);
    for (const AssetCase& asset : cases) {
        const std::string expected = asset.resolvesToUserData ? inUserData(asset.path) : inBase(asset.path);
        EXPECT_EQ(config.constructPath(asset.path), expected) << asset.path;
    }
}

} // namespace
