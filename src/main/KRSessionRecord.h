// Everything one game session owns, made by the session set-up and destroyed by the teardown in
// the reverse order. Objects of subsystems that are not part of this build stay empty.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/KRGameConfiguration.h"
#include "main/KRSpawnStage.h"

class KRAnimalCallSystem;
class KRChaseRouteMaps;
class KRClassicAIController;
class KRCreatureContactResolver;
class KRPackScriptDirector;
class KRPathfindingService;
class KRScriptedRun;
class KRSkyView;
class KRTerrainModificationSystem;
class V2MapFile;
class V2MapRscFile;

struct KRSessionRecord {
    KRSessionRecord();
    ~KRSessionRecord();
    KRSessionRecord(const KRSessionRecord&) = delete;
    KRSessionRecord& operator=(const KRSessionRecord&) = delete;

    // The session's settings (made by the session configuration).
    std::string mapPath;
    std::string rscPath;
    std::string mapBasePath;
    std::int32_t mapType = 0;
    std::string playerModelPath;         // the model the local player wears
    HunterAvatarConfig playerAvatar;     // its network animations, stance and locomotion recipes
    std::string trophyBanner;
    KRGameConfiguration::WeatherConfig weather;
    float dayCycle = 0.0f;               // minutes of a day; 0 for a fixed time of day
    bool isHost = false;
    bool networkSession = false;

    // The session's objects, in the order they are made.
    std::shared_ptr<V2MapRscFile> rsc;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<KRPathfindingService> pathfinding;   // with a map: the creatures' route service
    std::unique_ptr<KRChaseRouteMaps> chaseRoutes;       // with a map: routes over surfaces and round water
    // The creatures of the session, owned by the spawn stage's controller.
    std::vector<KRClassicAIController*> creatures;
    KRSpawnStage spawning;
    // Carries out the creatures' strikes and kills after their step; null until the session wires it.
    std::unique_ptr<KRCreatureContactResolver> contactResolver;
    KRClassicAIController* localKiller = nullptr;   // the creature that last killed the local hunter
    std::unique_ptr<KRAnimalCallSystem> animalCalls;       // the players' animal calls and their answers
    std::unique_ptr<KRPackScriptDirector> packScripts;     // steers the packs whose herd names a script
    std::unique_ptr<KRSkyView> skyView;   // windowed sessions: the map's day sky
    std::unique_ptr<KRScriptedRun> scriptedRun;
    bool screenshotRequested = false;    // the scripted run asks the next present for a screenshot

    // Destroys the session's objects in the reverse order of their making.
    void tearDown();
};
