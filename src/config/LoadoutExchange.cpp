// The weapon slots as the game asks for them, the grip of each weapon, and the loadout that a
// host sends its guests: written from the host's slots, read on a guest with every path kept
// inside the game's own folders.
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "config/KRWeaponLoadoutWire.h"
#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

using nlohmann::json;

namespace {

// A received path that leads outside the game's folders.
class RefusedPath : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr double kLargestReceivedNumber = 1e9;

// An absolute path (also in the forms of other systems) or one that climbs with "..".
bool leavesTheGame(const std::string& text)
{
    if (text.empty()) return false;
    if (text.front() == '/' || text.front() == '\\') return true;
    if (text.size() >= 3 && text[1] == ':' && (text[2] == '/' || text[2] == '\\')) return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("/\\", start);
        if (text.compare(start, (end == std::string::npos ? text.size() : end) - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Why a received value may not be read at all: an absolute or climbing path text, or a number
// no weapon or equipment setting needs. Empty when the value may be read.
std::string hostileContent(const json& value, const std::string& where)
{
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (leavesTheGame(text)) return where + ": '" + text + "' is not a path inside the game";
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) > kLargestReceivedNumber)
            return where + ": the number is out of range";
    } else if (value.is_number_integer()) {
        const double number = value.get<double>();
        if (std::fabs(number) > kLargestReceivedNumber) return where + ": the number is out of range";
    } else if (value.is_structured()) {
        for (const auto& [key, member] : value.items()) {
            std::string problem = hostileContent(member, where + "." + key);
            if (!problem.empty()) return problem;
        }
    }
    return {};
}

} // namespace

const std::vector<KRGameConfiguration::WeaponConfig>& KRGameConfiguration::getWeaponsInSlot(std::int32_t slot) const
{
    static const std::vector<WeaponConfig> none;
    const auto found = weaponSlots.find(slot);
    return found == weaponSlots.end() ? none : found->second;
}

bool KRGameConfiguration::hasWeaponInSlot(std::int32_t slot) const
{
    return !getWeaponsInSlot(slot).empty();
}

std::size_t KRGameConfiguration::getWeaponCountInSlot(std::int32_t slot) const
{
    return getWeaponsInSlot(slot).size();
}

std::string KRGameConfiguration::serializeWeaponSlotsToJson(const WeaponSlots& slots, const json& equipmentDocument,
                                                            const std::string& sessionBundleId) const
{
    return KRWeaponLoadoutWire::serialize(slots, equipmentDocument, PathResolver(basePath), sessionBundleId);
}

std::string KRGameConfiguration::serializeWeaponSlotsToJson(const std::string& sessionBundleId) const
{
    std::string text = serializeWeaponSlotsToJson(weaponSlots, equipment, sessionBundleId);
    if (!carry && maxCarried <= 0) return text;
    json document = json::parse(text);
    if (carry) document["carry"] = *carry;
    if (maxCarried > 0) document["maxCarried"] = maxCarried;
    return document.dump();
}

bool KRGameConfiguration::loadReceivedWeaponSlots(const std::string& text)
{
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        std::cout << "[WeaponLoadout] Failed to parse loadout JSON: "
                  << (document.is_discarded() ? "not JSON" : "not a JSON object") << std::endl;
        return false;
    }
    bool applied = false;
    if (const auto weapons = document.find("weapons"); weapons != document.end() && weapons->is_object())
        applied = useReceivedWeapons(*weapons);
    std::cout << "[WeaponLoadout] Loaded " << weaponSlots.size() << " weapon slot(s) from host" << std::endl;
    if (const auto received = document.find("equipment"); received != document.end() && received->is_object()) {
        if (const std::string problem = hostileContent(*received, "equipment"); !problem.empty()) {
            std::cout << "[WeaponLoadout] Refused the host's equipment: " << problem << std::endl;
        } else {
            equipmentBase = *received;
            equipment = *received;
            std::cout << "[WeaponLoadout] Applied equipment config from host" << std::endl;
            applied = true;
        }
    }
    return applied;
}

bool KRGameConfiguration::useReceivedWeapons(const json& weapons)
{
    const PathResolver resolver(basePath);
    const PathFunction confined = [&resolver](const std::string& path) {
        std::string local = KRResourceId::localFor(path, resolver);
        if (local.empty()) throw RefusedPath("'" + path + "' leads outside the game's folders");
        return local;
    };
    WeaponSlots slots;
    std::size_t refused = 0;
    for (const auto& [key, entry] : weapons.items()) {
        std::string problem = entry.is_object() ? hostileContent(entry, key) : "not an object";
        if (problem.empty()) {
            try {
                fileWeapon(slots, parseWeaponEntry(entry, key, confined), key, entry);
                continue;
            } catch (const KRConfigTypeError& e) {
                problem = e.what();
            } catch (const RefusedPath& e) {
                problem = e.what();
            } catch (const json::exception& e) {
                problem = e.what();
            }
        }
        ++refused;
        std::cout << "[WeaponLoadout] Refused weapon '" << key << "': " << problem << std::endl;
    }
    if (slots.empty() && refused > 0) {
        std::cout << "[WeaponLoadout] No weapon of the host's loadout could be used; keeping the "
                  << weaponSlots.size() << " slot(s) of this machine" << std::endl;
        return false;
    }
    useWeaponSlots(std::move(slots));
    return true;
}
