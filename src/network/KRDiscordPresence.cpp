#include "network/KRDiscordPresence.h"

#include <chrono>
#include <filesystem>

#include "mods/KRModInfo.h"

namespace {

std::int64_t wallClockSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string lastComponent(const std::string& path)
{
    std::filesystem::path text(path);
    while (!text.empty() && text.filename().empty())
        text = text.parent_path();
    return text.filename().string();
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

KRDiscordPresence::KRDiscordPresence(Dependencies dependencies, std::function<std::int64_t()> unixNow)
    : m_deps(std::move(dependencies)), m_unixNow(unixNow ? std::move(unixNow) : wallClockSeconds)
{
}

void KRDiscordPresence::inMenu() { show({"In the menus", "", 0}); }

void KRDiscordPresence::waitingForHunt() { show({"Waiting for the next hunt", "Multiplayer", 0}); }

void KRDiscordPresence::hunting(const std::string& mapName, const std::string& modLoadMode, bool multiplayer)
{
    const std::string mode = multiplayer ? "Multiplayer" : "Solo";
    const std::string mod = m_deps.mods ? modNameForLoadMode(modLoadMode, *m_deps.mods) : std::string();
    show({mapName.empty() ? "Hunting" : "Hunting on " + mapName, mod.empty() ? mode : mod + " \xC2\xB7 " + mode,
          m_unixNow()});
}

void KRDiscordPresence::show(Activity activity)
{
    if (m_deps.applicationId.empty())
        return;
    if (!m_deps.enabled || !m_deps.enabled())
        activity = {};
    activity.details = fit(activity.details);
    activity.state = fit(activity.state);
    if (activity.start != 0 && m_current.start != 0 && activity.details == m_current.details &&
        activity.state == m_current.state)
        activity.start = m_current.start;   // the same hunt again keeps its elapsed time
    if (activity == m_current)
        return;
    m_current = std::move(activity);
    ++m_generation;
}

std::string KRDiscordPresence::modNameForLoadMode(const std::string& mode, const std::vector<KRModInfo>& mods)
{
    if (mode.empty() || mode == "all")
        return {};
    if (mode == "v1" || mode == "v2") {
        for (const KRModInfo& mod : mods) {
            std::error_code error;
            if (mod.loaded && mod.canonicalProvider &&
                std::filesystem::is_directory(std::filesystem::path(mod.path) / "maps" / mode, error))
                return mod.name;
        }
        return {};
    }
    const std::string modeName = lastComponent(mode);
    for (const KRModInfo& mod : mods) {
        if (mod.loaded && (mod.path == mode || lastComponent(mod.path) == modeName))
            return mod.name;
    }
    return {};
}

std::string KRDiscordPresence::fit(const std::string& text)
{
    std::string fitted = text;
    if (fitted.size() > kMaxTextBytes) {
        std::size_t cut = kMaxTextBytes;
        while (cut > 0 && isContinuationByte(fitted[cut]))
            --cut;
        fitted.resize(cut);
    }
    return fitted.size() < 2 ? std::string() : fitted;
}
