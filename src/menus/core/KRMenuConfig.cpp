#include "menus/core/KRMenuConfig.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const json* stringId(const json& element)
{
    if (!element.is_object()) return nullptr;
    const auto id = element.find("id");
    return id != element.end() && id->is_string() ? &*id : nullptr;
}

bool holdsIdentifiedObjects(const json& array)
{
    return std::any_of(array.begin(), array.end(), [](const json& element) { return stringId(element) != nullptr; });
}

json mergeArrays(const json& base, const json& overlay)
{
    json result = base;
    for (const json& element : overlay) {
        const json* id = stringId(element);
        auto match = id == nullptr ? result.end() : std::find_if(result.begin(), result.end(), [&](const json& existing) {
            const json* existingId = stringId(existing);
            return existingId != nullptr && *existingId == *id;
        });
        if (match != result.end())
            *match = KRMenuConfig::deepMergeJson(*match, element);
        else
            result.push_back(element);
    }
    return result;
}

} // namespace

json KRMenuConfig::deepMergeJson(const json& base, const json& overlay)
{
    if (base.is_object() && overlay.is_object()) {
        json result = base;
        for (const auto& [key, value] : overlay.items()) {
            const auto existing = result.find(key);
            result[key] = existing == result.end() ? value : deepMergeJson(*existing, value);
        }
        return result;
    }
    if (base.is_array() && overlay.is_array() && holdsIdentifiedObjects(overlay)) return mergeArrays(base, overlay);
    return overlay;
}
