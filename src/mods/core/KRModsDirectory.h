// Where the user's mods live: the user data folder's "mods" (not checked to exist).
#pragma once
#include <filesystem>

std::filesystem::path krModsDirectory();
