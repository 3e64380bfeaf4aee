// One label-and-value row of a menu card (a huntable, weapon or licence), read from "menuStats".
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct ConfigMenuStat {
    std::string label;      // never empty
    float value = 0.0f;     // 0 to 1

    // The rows of a "menuStats" array: objects with a non-empty string "label"; "value" a
    // number clamped to 0..1 (0 when not a number). Anything but an array gives no rows.
    static std::vector<ConfigMenuStat> listFromJson(const nlohmann::json& value);
    static nlohmann::json listToJson(const std::vector<ConfigMenuStat>& rows);

    bool operator==(const ConfigMenuStat&) const = default;
};
