// The menu system as the entry point's loops drive it: activation, one frame's update (whose
// result the entry point acts on) and drawing, the music, the screen refresh, the video settings
// chosen in the options, the calibration wizard's test patterns and the player's profile. A build without menus has none.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hunt/HuntSessionConfig.h"
#include "session/JoinServerConfig.h"

class KRPlayerProfile;

class KRMenuSystem {
public:
    // What update returns; Navigate is handled inside the menu and never returned.
    enum Result : std::int32_t {
        Nothing = 0, Play = 1, Quit = 2, Navigate = 3, StartHunt = 4, TrophyRoom = 5, MenuHunt = 6, Join = 7,
        Relaunch = 8, MapEditor = 9, ReloadMods = 10, CalibrationRoom = 11
    };
    // The trophy area chosen for the trophy and calibration rooms: its map and resource file as
    // base-folder paths, the map type and the banner shown in the room.
    struct TrophyArea {
        std::string name;
        std::string mapPath;
        std::string rscPath;
        std::int32_t mapType = 0;
        std::string banner;
    };
    struct VideoSettings {
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool fullscreen = false;
    };

    virtual ~KRMenuSystem() = default;
    virtual bool isActive() const = 0;
    virtual void setActive(bool active) = 0;
    virtual Result update(double dt) = 0;
    virtual void render() = 0;
    virtual void refreshCurrentScreen() = 0;
    virtual void pauseMenuMusic() = 0;
    virtual void resumeMenuMusic() = 0;
    virtual VideoSettings getCurrentVideoSettings() const = 0;
    // The framebuffer size the menu lays its screens out for.
    virtual void updateViewport(std::int32_t width, std::int32_t height) = 0;
    // The display calibration wizard of the options: whether it is open, the step it shows, and
    // that step's test pattern drawn full screen.
    virtual bool calibrationOpen() const = 0;
    virtual std::int32_t calibrationStep() const = 0;
    virtual void renderCalibrationTestPattern(std::int32_t step) = 0;
    // Runs the reinitialise-menu callback installed at start-up (another mod selection).
    virtual void reinitialize() = 0;
    // The host's hunt selections are not kept after a joined hunt.
    virtual void forgetHuntSelections() = 0;
    // The profile the player is logged in with (none without one), and writing it to its file.
    virtual KRPlayerProfile* currentProfile() = 0;
    virtual bool saveCurrentProfile() = 0;
    // The hunt the hunt menus (or the map editor's menu) prepared; none before one was.
    virtual std::optional<HuntSessionConfig> preparedHuntSettings() const { return std::nullopt; }
    // The options (controls, mods, profile) as a hunt record, for sessions that take no hunt menus.
    virtual HuntSessionConfig buildCurrentOptionsConfig() const { return {}; }
    // The trophy area selected in the menu; none when nothing is selected.
    virtual std::optional<TrophyArea> selectedTrophyArea() const { return std::nullopt; }
    // Shows why a join or a session ended, as the menu's join error; clearJoinError hides it.
    virtual void showJoinError(const std::string& /*text*/) {}
    virtual void clearJoinError() {}
    // The server the join screen chose.
    virtual JoinServerConfig joinSettings() const { return {}; }
    // The loading overlay over the menu while a join fetches what it needs: its progress (0..1)
    // and status text, and what the menu calls when the player cancels the download (none: no
    // cancel).
    virtual void showLoadingOverlay(float /*progress*/, const std::string& /*status*/) {}
    virtual void hideLoadingOverlay() {}
    virtual void setDownloadCancelCallback(std::function<void()> /*cancel*/) {}
};
