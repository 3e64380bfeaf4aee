#include "mods/core/KRModsDirectory.h"

#include "platform/KRPathUtilities.h"

std::filesystem::path krModsDirectory()
{
    return KRPathUtilities::getUserDataDirectory() / "mods";
}
