// The set-up of a game session: the previous session's deferred clean-up, the session's settings
// (map files, day cycle, weather and its rain sound), the world (its resource file with clouds, its
// map, the creatures' path-finding service with the map's navigation data and, when a window shows
// it, its day sky), its world objects (replacement meshes, overrides and billboard impostors) and
// the scripted run. The stall watchdog is suspended while it runs.
#pragma once
#include <string>

class KRRhiDevice;
struct KRProcessRecord;
struct KRSessionRecord;

class KRSessionSetup {
public:
    // False when the world did not load (the program then ends with status 1).
    static bool setUp(KRProcessRecord& process, KRSessionRecord& session);

    // Destroys the previous session's terrain modification overlay and the geometry caches.
    static void performDeferredCleanup(KRProcessRecord& process);
    // The session's settings from the working configuration and the hand-over (see KRSessionConfiguration).
    static void configure(KRProcessRecord& process, KRSessionRecord& session);
    // Loads the configured world on the video manager's device; false (reported) when it fails.
    static bool loadWorld(KRProcessRecord& process, KRSessionRecord& session);
    // The map's terrain modification file and the mods' patch for the map, when either exists,
    // loaded into a new overlay (kept as the process's game-mode overlay) and written into the map
    // with every recorded water index.
    static void applyTerrainModifications(KRProcessRecord& process, KRSessionRecord& session);
    // The map's navigation data file: the map's path with the extension ".navdata", found in any
    // letter case; empty when there is none.
    static std::string findNavDataFile(const std::string& mapPath);
    // The loaded resource file's world objects: replacement meshes, then the per-object overrides
    // of the sidecar and the mods, then the far-sprite impostors of every model, baked on the
    // device with the programs of the configuration's shader folder.
    static void prepareWorldObjects(KRRhiDevice& device, const KRProcessRecord& process, KRSessionRecord& session);

private:
    static void startScriptedRun(KRProcessRecord& process, KRSessionRecord& session);
    // Rich presence: hunting on the session's map.
    static void showHunting(const KRProcessRecord& process);
    static void startPathfinding(KRSessionRecord& session);
    static void prepareClouds(const KRProcessRecord& process, const KRSessionRecord& session);
};
