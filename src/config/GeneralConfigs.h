// The "log" and "cinematic" sections: the log files the logger opens with its detail switches,
// and the intro cinematic of the game.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

struct LogConfig {
    std::string console;    // file of the console log; empty for none
    std::string errors;     // file of the error log
    std::string startup;    // file of the start-up log
    std::string network;    // file of the network log
    bool shots = true;      // detail switches
    bool hits = true;
    bool packets = true;
    bool assets = true;

    bool operator==(const LogConfig&) const = default;
};

struct CinematicConfig {
    bool enabled = false;
    nlohmann::json block;       // "cinematic" as read; its layers are read when an intro is built
    bool everyIntroOff = false; // a configuration named on the command line switched it off

    bool operator==(const CinematicConfig&) const = default;
};
