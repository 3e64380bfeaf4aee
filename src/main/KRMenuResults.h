// What the entry point does with the result of a menu frame: set up the hand-over of a session,
// close the window, relaunch the program to apply video settings, or reload the menu.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "menus/KRMenuSystem.h"

struct KRProcessRecord;

class KRMenuResults {
public:
    // Replaces the process with the program and its arguments; returns only when that failed.
    using Relaunch = std::function<void(const std::filesystem::path&, const std::vector<std::string>&)>;

    static void handle(KRMenuSystem::Result result, KRProcessRecord& process, const Relaunch& relaunch);
    // A session with others runs without creators mode and debug keys; reason names it in the line.
    static void switchOffCreatorsMode(KRProcessRecord& process, const char* reason);

private:
    static void startSession(KRProcessRecord& process, bool launchedFromMenu, const std::string& line);
    static void startMenuHunt(KRProcessRecord& process);
    static void startRoom(KRProcessRecord& process, bool hdrRoom);
    // The trophies of the menu's profile that belong to the hunt mode's room become the
    // configuration's trophy records.
    static void loadProfileTrophies(KRProcessRecord& process, const std::string& modLoadMode);
    static void relaunchProgram(KRProcessRecord& process, const Relaunch& relaunch);
};
