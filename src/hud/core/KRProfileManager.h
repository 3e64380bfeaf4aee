// The player profiles' files in the user data folder: each profile's own configuration file,
// the defaults configuration new profiles start from, and the last profile used.
#pragma once
#include <filesystem>
#include <string>

class KRProfileManager {
public:
    // user data folder / ("config_" + encoded name + ".json").
    static std::filesystem::path configPathFor(const std::string& name);
    // user data folder / "config.json".
    static std::filesystem::path defaultsConfigPath();
    // Records the name in "last_profile.txt" in the user data folder.
    static void rememberLastProfile(const std::string& name);
    // The last profile's configuration file when it exists, else the defaults path.
    static std::filesystem::path startupConfigPath();
};
