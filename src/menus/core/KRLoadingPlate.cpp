#include "menus/core/KRLoadingPlate.h"

#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

bool plainRelative(const fs::path& rest) {
    if (rest.empty() || rest.has_root_name() || rest.has_root_directory())
        return false;
    return std::none_of(rest.begin(), rest.end(), [](const fs::path& part) { return part == ".."; });
}

} // namespace

std::string KRLoadingPlate::declaredIn(const fs::path& folder, bool folderRelativeOnly) {
    std::error_code error;
    const fs::path menu = folder / "menu.json";
    if (folder.empty() || !fs::exists(menu, error))
        return {};
    json document;
    try {
        std::ifstream file(menu, std::ios::binary);
        document = json::parse(file);
    } catch (const std::exception& failure) {
        std::cout << "[LoadingScreen] Failed to read " << menu.string() << " for its loading image: " << failure.what()
                  << '\n';
        return {};
    }
    auto image = document.is_object() ? document.find("loadingImage") : document.end();
    if (!document.is_object() || image == document.end() || !image->is_string())
        return {};
    const std::string value = image->get<std::string>();
    fs::path candidate;
    if (value.starts_with("@/")) {
        const fs::path rest = value.substr(2);
        if (!plainRelative(rest))
            return {};
        candidate = folder / rest;
    } else {
        if (folderRelativeOnly)
            return {};
        candidate = value;
    }
    return fs::exists(candidate, error) ? candidate.string() : std::string();
}
