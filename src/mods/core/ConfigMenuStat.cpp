#include "mods/core/ConfigMenuStat.h"

using json = nlohmann::json;

std::vector<ConfigMenuStat> ConfigMenuStat::listFromJson(const json& value) {
    std::vector<ConfigMenuStat> rows;
    if (!value.is_array())
        return rows;
    for (const json& element : value) {
        if (!element.is_object())
            continue;
        auto label = element.find("label");
        if (label == element.end() || !label->is_string() || label->get_ref<const std::string&>().empty())
            continue;
        auto number = element.find("value");
        const double raw = number != element.end() && number->is_number() ? number->get<double>() : 0.0;
        rows.push_back({label->get<std::string>(), float(std::clamp(raw, 0.0, 1.0))});
    }
    return rows;
}

json ConfigMenuStat::listToJson(const std::vector<ConfigMenuStat>& rows) {
    json list = json::array();
    for (const ConfigMenuStat& row : rows)
        list.push_back({{"label", row.label}, {"value", row.value}});
    return list;
}
