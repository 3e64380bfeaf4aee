// Which loading image a session shows: a mod's menu.json may declare its own.
#pragma once
#include <filesystem>
#include <string>

class KRLoadingPlate {
public:
    // The existing image that a folder's menu.json declares under "loadingImage", or empty. An
    // "@/" value must stay inside the folder; other values are taken only when not folderRelativeOnly.
    static std::string declaredIn(const std::filesystem::path& folder, bool folderRelativeOnly);
};
