// The "multiplayer" section: its reader and writer, and the host session save.
#include "config/KRMultiplayerSection.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"
#include "platform/KRGameVersion.h"

using nlohmann::json;

namespace {

// A port read with a literal default; values outside 1 to 65535 are refused and the default kept.
std::uint16_t readPort(const KRConfigSection& s, const char* key, std::uint16_t fallback)
{
    const json* value = s.get(key);
    if (!value) return fallback;
    const double number = KRConfigSection::numberOf(*value, s.pathOf(key));
    if (!(number >= 1.0 && number < 65536.0)) {
        std::cout << "[Config] " << s.pathOf(key) << " " << value->dump() << " is not a port (1 to 65535); keeping "
                  << fallback << std::endl;
        return fallback;
    }
    return static_cast<std::uint16_t>(number);
}

// Every element of the array that is a string (non-empty ones only when asked), in order.
std::vector<std::string> stringsOf(const json* array, bool skipEmpty)
{
    std::vector<std::string> out;
    if (!array || !array->is_array()) return out;
    for (const json& element : *array)
        if (element.is_string() && !(skipEmpty && element.get_ref<const std::string&>().empty()))
            out.push_back(element.get<std::string>());
    return out;
}

// A number (negatives read as 0) or a version text; any other type gives 0.
std::uint32_t minClientVersionOf(const json& value)
{
    if (value.is_string()) return KRGameVersion::parse(value.get_ref<const std::string&>());
    if (!value.is_number()) return 0;
    const double number = value.get<double>();
    constexpr double highest = std::numeric_limits<std::uint32_t>::max();
    return number <= 0 ? 0 : number >= highest ? std::numeric_limits<std::uint32_t>::max()
                                               : static_cast<std::uint32_t>(number);
}

void readModeration(const KRConfigSection& s, KRMultiplayerSection::MultiplayerConfig::ModerationConfig& moderation)
{
    moderation.banFile = s.value("banFile", std::string());
    moderation.requireIdentity = s.value("requireIdentity", false);
    moderation.identityGraceSeconds = 90;
    s.read("identityGraceSeconds", moderation.identityGraceSeconds, 30, 600);
    moderation.addressBanDays = 14;
    s.read("addressBanDays", moderation.addressBanDays, 0, 3650);
    moderation.chatGuard = s.value("chatGuard", std::string());
}

void readRemoteConsole(const KRConfigSection& s, KRMultiplayerSection::MultiplayerConfig::RemoteConsoleConfig& console)
{
    console.enabled = s.value("enabled", false);
    console.authorizedKeys = stringsOf(s.get("authorizedKeys"), false);
}

void readConnection(const KRConfigSection& s, KRMultiplayerSection::MultiplayerConfig& m)
{
    using MultiplayerConfig = KRMultiplayerSection::MultiplayerConfig;
    m.enabled = s.value("enabled", false);
    m.host = s.value("host", false);
    m.debug = s.value("debug", false);
    m.address = s.value("address", std::string("localhost"));
    m.port = readPort(s, "port", MultiplayerConfig::kDefaultPort);
    m.relay = s.value("relay", std::string(MultiplayerConfig::kDefaultRelay));
    m.relayPort = readPort(s, "relayPort", MultiplayerConfig::kDefaultRelayPort);
    m.useRelay = s.value("useRelay", true);
    m.maxPlayers = 8;
    s.read("maxPlayers", m.maxPlayers, 2, 64);
    const std::int32_t sendRate = s.value("relaySendRateKB", std::int32_t{0});
    m.relaySendRateKB = sendRate <= 0 ? 0 : krClamp(sendRate, 64, 102400);
    m.bundleUrl = s.value("bundleUrl", std::string());
    m.serveFiles = s.value("serveFiles", true);
    if (const json* version = s.get("minClientVersion")) m.minClientVersion = minClientVersionOf(*version);
    m.admitDevBuilds = s.value("admitDevBuilds", true);
    m.mapRotationMinutes = std::max(s.value("mapRotationMinutes", std::int32_t{0}), 0);
}

void readSessionRules(const KRConfigSection& s, KRMultiplayerSection::MultiplayerConfig& m)
{
    std::vector<std::string> problems;
    m.hostSession = KRHostSessionRules::fromJson(s.object(), &problems);
    for (const std::string& problem : problems) std::cout << "[Config] " << s.path() << ": " << problem << std::endl;
    const json* saved = s.get("savedPresets");
    m.savedPresets = KRHostSessionPresets::parseSaved(saved ? *saved : json::array());
}

void readVoiceAndNames(const KRConfigSection& s, KRMultiplayerSection::MultiplayerConfig& m)
{
    m.voiceChat = s.value("voiceChat", true);
    m.voiceService = s.value("voiceService", std::string());
    std::int32_t voicePort = KRMultiplayerSection::MultiplayerConfig::kDefaultVoicePort;
    s.read("voicePort", voicePort, 1, 65535);
    m.voicePort = static_cast<std::uint16_t>(voicePort);
    m.voiceRange = 40.0f;
    s.read("voiceRange", m.voiceRange, 5.0f, 400.0f);
    m.trustedVoiceServices = stringsOf(s.get("trustedVoiceServices"), true);
    m.trustedBundleHosts = stringsOf(s.get("trustedBundleHosts"), true);
    m.joinCode = s.value("joinCode", std::string());
    m.playerName = s.value("playerName", std::string("Player"));
    if (std::vector<std::string> names = stringsOf(s.get("poacherNames"), true); !names.empty())
        m.poacherNames = std::move(names);
}

} // namespace

namespace KRMultiplayerSection {

void read(const json& document, MultiplayerConfig& multiplayer)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "multiplayer", "multiplayer");
    if (!section) return;
    readConnection(*section, multiplayer);
    readSessionRules(*section, multiplayer);
    readVoiceAndNames(*section, multiplayer);
    if (const auto moderation = section->child("moderation")) readModeration(*moderation, multiplayer.moderation);
    if (const auto console = section->child("remoteConsole")) readRemoteConsole(*console, multiplayer.remoteConsole);
    std::cout << "[Network] Multiplayer config loaded: " << (multiplayer.enabled ? "enabled" : "disabled") << ", "
              << (multiplayer.host ? std::string("hosting") : "joining " + multiplayer.address) << ":" << multiplayer.port
              << (multiplayer.debug ? ", debug enabled" : "") << std::endl;
}

json write(const MultiplayerConfig& m)
{
    json section = {{"enabled", m.enabled},
                    {"host", m.host},
                    {"debug", m.debug},
                    {"address", m.address},
                    {"port", m.port},
                    {"relay", m.relay},
                    {"relayPort", m.relayPort},
                    {"useRelay", m.useRelay},
                    {"mapRotationMinutes", m.mapRotationMinutes},
                    {"voiceChat", m.voiceChat},
                    {"voiceService", m.voiceService},
                    {"voicePort", m.voicePort},
                    {"voiceRange", m.voiceRange},
                    {"playerName", m.playerName},
                    {"poacherNames", m.poacherNames},
                    {"remoteConsole", {{"enabled", m.remoteConsole.enabled},
                                       {"authorizedKeys", m.remoteConsole.authorizedKeys}}},
                    {"moderation", {{"banFile", m.moderation.banFile},
                                    {"requireIdentity", m.moderation.requireIdentity},
                                    {"identityGraceSeconds", m.moderation.identityGraceSeconds},
                                    {"addressBanDays", m.moderation.addressBanDays},
                                    {"chatGuard", m.moderation.chatGuard}}}};
    m.hostSession.writeTo(section);
    if (!m.savedPresets.empty()) section["savedPresets"] = KRHostSessionPresets::toSaved(m.savedPresets);
    if (!m.trustedVoiceServices.empty()) section["trustedVoiceServices"] = m.trustedVoiceServices;
    if (!m.trustedBundleHosts.empty()) section["trustedBundleHosts"] = m.trustedBundleHosts;
    return section;
}

void patchHostSession(json& document, const MultiplayerConfig& m, const HostSessionExtras& extras)
{
    json& section = document["multiplayer"];
    if (!section.is_object()) section = json::object();
    m.hostSession.writeTo(section);
    if (m.savedPresets.empty())
        section.erase("savedPresets");
    else
        section["savedPresets"] = KRHostSessionPresets::toSaved(m.savedPresets);
    section["maxPlayers"] = m.maxPlayers;
    section["voiceChat"] = m.voiceChat;
    section["voiceRange"] = m.voiceRange;
    section["mapRotationMinutes"] = std::max(m.mapRotationMinutes, 0);
    json& difficulty = document["difficulty"];
    if (!difficulty.is_object()) difficulty = json::object();
    difficulty["aiAggression"] = extras.aiAggression;
    difficulty["aiSensitivity"] = extras.aiSensitivity;
    json& engagement = document["engagement"];
    if (!engagement.is_object()) engagement = json::object();
    engagement["enabled"] = extras.engagementEnabled;
}

} // namespace KRMultiplayerSection

void KRGameConfiguration::parseMultiplayerConfig(const json& document)
{
    const auto section = document.is_object() ? document.find("multiplayer") : document.end();
    if (!document.is_object() || section == document.end() || !section->is_object()) return;
    KRMultiplayerSection::read(document, multiplayer);
}

void KRGameConfiguration::writeMultiplayer(json& document) const
{
    document["multiplayer"] = KRMultiplayerSection::write(multiplayer);
}

bool KRGameConfiguration::saveHostSession(const std::string& path, const KRGameConfiguration& config)
{
    const KRMultiplayerSection::HostSessionExtras extras{config.aiAggression, config.aiSensitivity,
                                                         config.engagement.enabled};
    return patchConfigFile(path, "host session", [&](json& document) {
        KRMultiplayerSection::patchHostSession(document, config.multiplayer, extras);
    });
}
