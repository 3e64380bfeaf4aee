// Plays a hunt by itself for automated runs and recordings: "KR_" environment variables name the
// moments, in seconds since the hunt's first frame, at which the hunter draws, aims, fires,
// walks, uses equipment, takes screenshots, and at which the hunt ends or the program closes.
// Every action is reported on standard output with a "[ScriptedRun] " or "[Automation] " line.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KRPlatformWindow;
class KRRadarSystem;
class KRUIRenderer;

class KRScriptedRun {
public:
    // The session the run acts on; every member may be empty (the action then says so, or waits).
    struct Dependencies {
        KRPlatformWindow* window = nullptr;       // closed at "KR_EXIT_AFTER"
        bool* screenshotRequested = nullptr;      // set to ask the frame for a screenshot
        std::function<KRUIRenderer*()> weaponView;
        std::function<KRRadarSystem*()> radar;
        std::function<void(double)> killAll;
        std::function<void()> endHunt;
        std::int32_t huntIndex = 0;               // 0 for the first hunt of the run
        std::function<void(double now, double dt, bool run, std::int32_t strafe)> walk;
        std::function<void(double)> surrender;
        std::function<void()> possess;
        std::function<void()> interact;
        std::function<void()> animalCall;
        std::function<std::string(std::int32_t pointCode)> aim;   // the target's name, empty for none
        std::function<void(double)> crouch;
        std::function<std::int32_t(const std::string&)> weaponSlotFor;   // 0 when no such weapon
        std::function<bool()> knockedDown;
        std::function<std::int32_t()> weaponTableGeneration;
        std::function<void(float pitch, float yaw)> look;
        std::function<void(const std::string&)> chat;
    };

    // Aim point codes: the target's mortal faces, and the first face code (plus the face number).
    static constexpr std::int32_t kMortalFaces = -1;
    static constexpr std::int32_t kFirstFaceCode = 16777216;

    // Reads every variable once.
    explicit KRScriptedRun(Dependencies dependencies);

    // One step of the schedule at the frame's time in seconds.
    void update(double now);

    // Whether the end-hunt step ended this hunt with another to follow.
    bool endedForNextHunt() const { return m_ended; }

private:
    struct TimedText {
        double time = 0.0;
        std::string text;
    };
    struct TimedFace {
        double time = 0.0;
        std::int32_t face = 0;
    };
    struct TimedLook {
        double time = 0.0;
        float pitch = 0.0f;
        float yaw = 0.0f;
    };
    struct Schedule {
        std::vector<double> times;
        std::size_t next = 0;
        // The next time when it is due at t (and advances past it).
        bool takeDue(double t, double& time);
        // Whether a time before the limit has not been taken yet.
        bool pendingBefore(double limit) const { return next < times.size() && times[next] < limit; }
    };

    void readEnvironment();
    void readDraw();
    void readEquipmentSwitches();
    void readWalk();

    void stepWalk(double now, double t, double dt);
    void stepDraw(double t);
    void stepCrouch(double now, double t);
    void stepWeaponSchedules(double t);
    void stepFireHold(double now, double t);
    void stepInteract(double t);
    void stepChat(double t);
    void stepAims(double t);
    void aimAt(double time, std::int32_t code, const char* variable, const std::string& aimedText,
               const char* missingText);
    void stepActions(double now, double t);
    void stepKnockdownSurrender(double now, double t);
    void stepEquipmentSwitches(double t);
    void stepFlashlight(KRRadarSystem* radar);
    void stepNightVision(KRRadarSystem* radar);
    void stepMap(KRRadarSystem* radar);
    void stepBinoculars(KRRadarSystem* radar);
    void stepEndAndExit(double t);

    KRUIRenderer* weaponView() const;
    KRRadarSystem* radar() const;

    Dependencies m_deps;
    Schedule m_screenshots;
    double m_exitTime = 0.0;
    double m_endHuntTime = 0.0;
    bool m_ended = false;
    std::int32_t m_drawSlot = 0;
    bool m_drawRequested = false;
    std::string m_drawWeaponName;
    double m_drawTime = 1.0;
    bool m_drawn = false;
    std::int32_t m_drawGeneration = 0;
    double m_crouchTime = -1.0;
    Schedule m_fire;
    double m_fireHoldDown = -1.0;
    double m_fireHoldUp = -1.0;
    std::int32_t m_fireHoldState = 0;
    Schedule m_interact, m_call, m_customItem, m_camp, m_aimMortal, m_aimBody;
    std::vector<TimedFace> m_aimFaces;
    std::size_t m_nextAimFace = 0;
    bool m_keepAiming = false;
    std::int32_t m_pointCode = kMortalFaces;
    Schedule m_weaponToggles, m_scopes;
    std::vector<TimedText> m_chats;
    std::size_t m_nextChat = 0;
    std::vector<TimedLook> m_looks;
    std::size_t m_nextLook = 0;
    Schedule m_kills, m_surrenders;
    double m_surrenderDownDelay = -1.0;
    double m_knockdownTime = -1.0;
    double m_possessTime = -1.0;
    bool m_flashlight = false;
    std::int32_t m_nightVisionMode = 0;
    bool m_openMap = false;
    bool m_binoculars = false;
    double m_walkStart = -1.0;
    double m_walkEnd = -1.0;
    bool m_walkRun = false;
    std::int32_t m_walkStrafe = 0;
    double m_previousUpdate = -1.0;
    double m_firstUpdate = -1.0;
};
