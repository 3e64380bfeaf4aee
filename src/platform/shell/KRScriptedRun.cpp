#include "platform/shell/KRScriptedRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "hud/KRRadarSystem.h"
#include "hud/KRUIRenderer.h"
#include "platform/window/KRPlatformWindow.h"

namespace {

constexpr double kEquipmentDelaySeconds = 1.0;
constexpr int kMaxNightVisionCycles = 4;

const char* environment(const char* name) { return std::getenv(name); }

// The whole text as a decimal number (blanks around it allowed).
bool parseNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

// A comma-separated list of seconds; items that are no number are skipped.
std::vector<double> readList(const char* name, bool sorted)
{
    std::vector<double> times;
    const char* value = environment(name);
    if (value == nullptr)
        return times;
    for (const std::string& item : split(value, ',')) {
        double time = 0.0;
        if (parseNumber(item, time))
            times.push_back(time);
    }
    if (sorted)
        std::sort(times.begin(), times.end());
    return times;
}

// The first number of a list, or the fallback.
double readFirst(const char* name, double fallback)
{
    const std::vector<double> times = readList(name, false);
    return times.empty() ? fallback : times.front();
}

bool isSet(const char* name) { return environment(name) != nullptr; }

} // namespace

bool KRScriptedRun::Schedule::takeDue(double t, double& time)
{
    if (next >= times.size() || times[next] > t)
        return false;
    time = times[next++];
    return true;
}

KRScriptedRun::KRScriptedRun(Dependencies dependencies) : m_deps(std::move(dependencies)) { readEnvironment(); }

void KRScriptedRun::readEnvironment()
{
    m_screenshots.times = readList("KR_SCREENSHOT_AFTER", true);
    m_exitTime = std::max(readFirst("KR_EXIT_AFTER", 0.0), 0.0);
    const double hunts = readFirst("KR_HUNTS", 1.0);
    if (m_deps.huntIndex + 1 < static_cast<std::int32_t>(hunts)) {
        m_endHuntTime = std::max(readFirst("KR_END_HUNT_AFTER", 0.0), 0.0);
        if (m_endHuntTime > 0.0)
            m_exitTime = 0.0;
    }
    readDraw();
    m_crouchTime = readFirst("KR_CROUCH_AT", -1.0);
    m_fire.times = readList("KR_FIRE_AT", false);
    const std::vector<double> hold = readList("KR_FIRE_HOLD", false);
    if (hold.size() == 2 && hold[0] < hold[1]) {
        m_fireHoldDown = hold[0];
        m_fireHoldUp = hold[1];
    }
    m_interact.times = readList("KR_INTERACT_AT", false);
    m_call.times = readList("KR_CALL_AT", false);
    m_customItem.times = readList("KR_CUSTOM_ITEM_AT", false);
    m_camp.times = readList("KR_CAMP_AT", false);
    m_aimMortal.times = readList("KR_AIM_MORTAL_AT", false);
    m_aimBody.times = readList("KR_AIM_BODY_AT", false);
    if (const char* faces = environment("KR_AIM_FACE_AT")) {
        for (const std::string& item : split(faces, ',')) {
            const std::size_t colon = item.find(':');
            double time = 0.0, face = 0.0;
            if (colon != std::string::npos && parseNumber(item.substr(0, colon), time) &&
                parseNumber(item.substr(colon + 1), face))
                m_aimFaces.push_back({time, static_cast<std::int32_t>(face)});
        }
    }
    m_weaponToggles.times = readList("KR_WEAPON_TOGGLE_AT", true);
    m_scopes.times = readList("KR_SCOPE_AT", true);
    if (const char* chats = environment("KR_CHAT_AT")) {
        for (const std::string& item : split(chats, '|')) {
            const std::size_t colon = item.find(':');
            if (colon == std::string::npos || colon + 1 >= item.size())
                continue;
            m_chats.push_back({std::strtod(item.substr(0, colon).c_str(), nullptr), item.substr(colon + 1)});
        }
    }
    if (const char* looks = environment("KR_LOOK_AT")) {
        for (const std::string& item : split(looks, ',')) {
            TimedLook look;
            if (std::sscanf(item.c_str(), "%lf:%f:%f", &look.time, &look.pitch, &look.yaw) == 3)
                m_looks.push_back(look);
        }
    }
    m_kills.times = readList("KR_KILL_AT", true);
    m_surrenders.times = readList("KR_SURRENDER_AT", true);
    m_surrenderDownDelay = readFirst("KR_SURRENDER_DOWN", -1.0);
    m_possessTime = readFirst("KR_POSSESS_AT", -1.0);
    readEquipmentSwitches();
    readWalk();
}

void KRScriptedRun::readDraw()
{
    const char* draw = environment("KR_DRAW_WEAPON");
    if (draw == nullptr)
        return;
    m_drawRequested = true;
    if (draw[0] != '\0' && !(draw[0] >= '0' && draw[0] <= '9')) {
        m_drawWeaponName = draw;
    } else {
        const long slot = std::strtol(draw, nullptr, 10);
        m_drawSlot = slot >= 2 && slot <= 9 ? static_cast<std::int32_t>(slot) : 0;
    }
    m_drawTime = readFirst("KR_DRAW_WEAPON_AT", 1.0);
}

void KRScriptedRun::readEquipmentSwitches()
{
    m_flashlight = isSet("KR_FLASHLIGHT");
    if (const char* vision = environment("KR_NIGHT_VISION"))
        m_nightVisionMode = std::string(vision) == "2" ? 2 : 1;
    m_openMap = isSet("KR_OPEN_MAP");
    m_binoculars = isSet("KR_BINOCULARS");
}

void KRScriptedRun::readWalk()
{
    const std::vector<double> walk = readList("KR_WALK", false);
    if (walk.size() < 2 || !(walk[0] < walk[1]))
        return;
    m_walkStart = walk[0];
    m_walkEnd = walk[1];
    m_walkRun = walk.size() > 2 && walk[2] > 0.0;
    if (walk.size() > 3)
        m_walkStrafe = walk[3] > 0.0 ? 1 : (walk[3] < 0.0 ? -1 : 0);
}

KRUIRenderer* KRScriptedRun::weaponView() const { return m_deps.weaponView ? m_deps.weaponView() : nullptr; }

KRRadarSystem* KRScriptedRun::radar() const { return m_deps.radar ? m_deps.radar() : nullptr; }

void KRScriptedRun::update(double now)
{
    if (m_firstUpdate < 0.0)
        m_firstUpdate = now;
    const double t = now - m_firstUpdate;
    const double dt = m_previousUpdate < 0.0 ? 0.0 : now - m_previousUpdate;
    m_previousUpdate = now;

    stepWalk(now, t, dt);
    double time = 0.0;
    if (m_screenshots.takeDue(t, time) && m_deps.screenshotRequested != nullptr)
        *m_deps.screenshotRequested = true;
    stepDraw(t);
    stepCrouch(now, t);
    stepWeaponSchedules(t);
    stepFireHold(now, t);
    stepInteract(t);
    stepAims(t);
    stepChat(t);
    stepActions(now, t);
    stepKnockdownSurrender(now, t);
    stepEquipmentSwitches(t);
    stepEndAndExit(t);
}

void KRScriptedRun::stepWalk(double now, double t, double dt)
{
    if (m_walkStart <= t && t < m_walkEnd && dt > 0.0 && m_deps.walk)
        m_deps.walk(now, dt, m_walkRun, m_walkStrafe);
}

void KRScriptedRun::stepDraw(double t)
{
    KRUIRenderer* view = weaponView();
    const std::int32_t generation = m_deps.weaponTableGeneration ? m_deps.weaponTableGeneration() : 0;
    if (!m_drawRequested || view == nullptr || t < m_drawTime || (m_drawn && generation == m_drawGeneration))
        return;
    if (m_drawn)
        std::cout << "[ScriptedRun] KR_DRAW_WEAPON: the weapon table was replaced; drawing again\n";
    m_drawn = true;
    m_drawGeneration = generation;
    if (!m_drawWeaponName.empty()) {
        const std::int32_t slot = m_deps.weaponSlotFor ? m_deps.weaponSlotFor(m_drawWeaponName) : 0;
        std::cout << "[ScriptedRun] KR_DRAW_WEAPON " << m_drawWeaponName;
        if (slot != 0)
            std::cout << " seated on slot " << slot << "\n";
        else
            std::cout << ": no such weapon loaded\n";
        if (slot != 0)
            view->selectWeaponSlot(slot);
    } else if (m_drawSlot < 2) {
        view->toggleWeapon();
    } else {
        view->selectWeaponSlot(m_drawSlot);
    }
}

void KRScriptedRun::stepCrouch(double now, double t)
{
    if (m_crouchTime < 0.0 || m_crouchTime > t)
        return;
    if (m_deps.crouch)
        m_deps.crouch(now);
    std::cout << "[ScriptedRun] KR_CROUCH_AT " << m_crouchTime << (m_deps.crouch ? "s: crouched\n" : "s: nothing to crouch\n");
    m_crouchTime = -1.0;
}

// Weapon toggles, the look list, scopes, the repeated aim and single shots, in that order.
void KRScriptedRun::stepWeaponSchedules(double t)
{
    KRUIRenderer* view = weaponView();
    double time = 0.0;
    if (view != nullptr && m_weaponToggles.takeDue(t, time)) {
        view->toggleWeapon();
        std::cout << "[ScriptedRun] KR_WEAPON_TOGGLE_AT " << time << "s\n";
    }
    if (m_nextLook < m_looks.size() && m_looks[m_nextLook].time <= t) {
        const TimedLook& look = m_looks[m_nextLook++];
        if (m_deps.look)
            m_deps.look(look.pitch, look.yaw);
        std::cout << "[ScriptedRun] KR_LOOK_AT " << look.time << "s pitch " << look.pitch << " yaw " << look.yaw << "\n";
    }
    if (view != nullptr && m_scopes.takeDue(t, time)) {
        view->toggleScope();
        std::cout << "[ScriptedRun] KR_SCOPE_AT " << time << "s\n";
    }
    if (m_keepAiming && m_deps.aim)
        m_deps.aim(m_pointCode);
    if (view != nullptr && m_fire.takeDue(t, time)) {
        view->fireWeapon();
        m_keepAiming = false;
    }
}

void KRScriptedRun::stepFireHold(double now, double t)
{
    KRUIRenderer* view = weaponView();
    if (view == nullptr)
        return;
    if (m_fireHoldState == 0 && m_fireHoldDown >= 0.0 && m_fireHoldDown <= t) {
        view->fireWeapon();
        view->setFireButtonHeld(true);
        m_fireHoldState = 1;
        std::cout << "[ScriptedRun] KR_FIRE_HOLD trigger down at " << m_fireHoldDown << "s\n";
    }
    if (m_fireHoldState != 1)
        return;
    if (t < m_fireHoldUp) {
        view->setFireButtonHeld(true);
        view->updateAutoFire(now);
    } else {
        view->setFireButtonHeld(false);
        m_fireHoldState = 2;
        std::cout << "[ScriptedRun] KR_FIRE_HOLD let go at " << m_fireHoldUp << "s\n";
    }
}

void KRScriptedRun::aimAt(double time, std::int32_t code, const char* variable, const std::string& aimedText,
                          const char* missingText)
{
    const std::string name = m_deps.aim ? m_deps.aim(code) : std::string();
    std::cout << "[ScriptedRun] " << variable << " " << time;
    if (name.empty())
        std::cout << missingText << "\n";
    else
        std::cout << "s: aimed at " << name << aimedText << "\n";
    m_keepAiming = !name.empty() && m_fire.next < m_fire.times.size();
    m_pointCode = code;
}

void KRScriptedRun::stepAims(double t)
{
    double time = 0.0;
    if (m_aimMortal.takeDue(t, time))
        aimAt(time, kMortalFaces, "KR_AIM_MORTAL_AT", "'s mortal faces", "s: nothing with a mortal face to aim at");
    if (m_aimBody.takeDue(t, time)) {
        const auto point = static_cast<std::int32_t>(m_aimBody.next - 1);
        aimAt(time, point, "KR_AIM_BODY_AT", "'s body, point " + std::to_string(point), "s: no body in view to aim at");
    }
    if (m_nextAimFace < m_aimFaces.size() && m_aimFaces[m_nextAimFace].time <= t) {
        const TimedFace entry = m_aimFaces[m_nextAimFace++];
        const std::int32_t face = std::max(entry.face, 0);
        aimAt(entry.time, kFirstFaceCode + face, "KR_AIM_FACE_AT", "'s face " + std::to_string(face),
              "s: no body in view to aim at");
    }
}

void KRScriptedRun::stepChat(double t)
{
    if (m_nextChat >= m_chats.size() || m_chats[m_nextChat].time > t)
        return;
    const TimedText& chat = m_chats[m_nextChat++];
    if (m_deps.chat)
        m_deps.chat(chat.text);
    std::cout << "[ScriptedRun] KR_CHAT_AT " << chat.time << "s: " << (m_deps.chat ? "said " : "nothing to say it with: ")
              << chat.text << "\n";
}

void KRScriptedRun::stepInteract(double t)
{
    double time = 0.0;
    if (!m_interact.takeDue(t, time))
        return;
    if (m_deps.interact)
        m_deps.interact();
    std::cout << "[ScriptedRun] KR_INTERACT_AT " << time << "s\n";
}

// The animal call, equipment rows, kills, possession and surrender, in that order.
void KRScriptedRun::stepActions(double now, double t)
{
    double time = 0.0;
    if (m_call.takeDue(t, time)) {
        if (m_deps.animalCall)
            m_deps.animalCall();
        std::cout << "[ScriptedRun] KR_CALL_AT " << time
                  << (m_deps.animalCall ? "s: the animal call used\n" : "s: nothing to call with\n");
    }
    if (m_customItem.takeDue(t, time)) {
        KRRadarSystem* equipment = radar();
        const bool picked = equipment != nullptr && equipment->pickFirstCustomItem();
        std::cout << "[ScriptedRun] KR_CUSTOM_ITEM_AT " << time
                  << (picked ? "s: the custom item's row picked\n" : "s: no custom item carried\n");
    }
    if (m_camp.takeDue(t, time)) {
        KRRadarSystem* equipment = radar();
        const std::string row = equipment != nullptr ? equipment->pickFirstEquipmentAction() : std::string();
        std::cout << "[ScriptedRun] KR_CAMP_AT " << time << "s: "
                  << (row.empty() ? "no action row, or nothing it can do" : "picked " + row) << "\n";
    }
    if (m_kills.takeDue(t, time)) {
        if (m_deps.killAll)
            m_deps.killAll(now);
        std::cout << "[ScriptedRun] KR_KILL_AT " << time
                  << (m_deps.killAll ? "s: every creature dropped\n" : "s: nothing to kill with\n");
    }
    if (m_possessTime >= 0.0 && m_possessTime <= t) {
        if (m_deps.possess)
            m_deps.possess();
        std::cout << "[ScriptedRun] KR_POSSESS_AT " << m_possessTime
                  << (m_deps.possess ? "s: into the first playable creature\n" : "s: nothing to possess with\n");
        m_possessTime = -1.0;
    }
    if (m_surrenders.takeDue(t, time)) {
        if (m_deps.surrender)
            m_deps.surrender(now);
        std::cout << "[ScriptedRun] KR_SURRENDER_AT " << time
                  << (m_deps.surrender ? "s: the hunter gives up\n" : "s: no hunter to give up\n");
    }
}

void KRScriptedRun::stepKnockdownSurrender(double now, double t)
{
    if (m_surrenderDownDelay < 0.0 || !m_deps.knockedDown)
        return;
    if (m_knockdownTime < 0.0 && m_deps.knockedDown())
        m_knockdownTime = t;
    if (m_knockdownTime < 0.0 || m_knockdownTime + m_surrenderDownDelay > t)
        return;
    if (m_deps.surrender)
        m_deps.surrender(now);
    std::cout << "[ScriptedRun] KR_SURRENDER_DOWN " << m_surrenderDownDelay
              << (m_deps.surrender ? "s after the knockdown: the hunter gives up\n" : "s: no hunter to give up\n");
    m_surrenderDownDelay = -1.0;
}

void KRScriptedRun::stepEquipmentSwitches(double t)
{
    if (t < kEquipmentDelaySeconds)
        return;
    KRRadarSystem* equipment = radar();
    if (m_flashlight)
        stepFlashlight(equipment);
    if (m_nightVisionMode != 0)
        stepNightVision(equipment);
    if (m_openMap)
        stepMap(equipment);
    if (m_binoculars)
        stepBinoculars(equipment);
}

void KRScriptedRun::stepFlashlight(KRRadarSystem* equipment)
{
    m_flashlight = false;
    if (equipment == nullptr) {
        std::cout << "[Automation] KR_FLASHLIGHT: no radar system, torch stays off\n";
        return;
    }
    const auto lit = [equipment] {
        return !equipment->dead && equipment->nightVisionMode == KRRadarSystem::VisionFlashlight &&
               equipment->nightVisionUsable;
    };
    if (!lit())
        equipment->toggleFlashlight();
    std::cout << "[Automation] KR_FLASHLIGHT -> torch " << (lit() ? "on" : "OFF (not carried, or dead)") << "\n";
}

void KRScriptedRun::stepNightVision(KRRadarSystem* equipment)
{
    const std::int32_t wanted = m_nightVisionMode;
    m_nightVisionMode = 0;
    if (equipment == nullptr) {
        std::cout << "[Automation] KR_NIGHT_VISION -> mode " << -1 << " (goggles not carried)\n";
        return;
    }
    const bool usable = equipment->nightVisionUsable && !equipment->dead;
    for (int cycle = 0; usable && cycle < kMaxNightVisionCycles && equipment->nightVisionMode != wanted; ++cycle)
        equipment->cycleNightVisionMode();
    std::cout << "[Automation] KR_NIGHT_VISION -> mode " << equipment->visionMode()
              << (usable ? "" : " (goggles not carried)") << "\n";
}

void KRScriptedRun::stepMap(KRRadarSystem* equipment)
{
    m_openMap = false;
    if (equipment == nullptr) {
        std::cout << "[Automation] KR_OPEN_MAP: no radar system, map stays closed\n";
        return;
    }
    if (!equipment->mapOpen)
        equipment->toggleMap();
    std::cout << "[Automation] KR_OPEN_MAP -> map " << (equipment->mapOpen ? "open" : "CLOSED (not carried)") << "\n";
}

void KRScriptedRun::stepBinoculars(KRRadarSystem* equipment)
{
    m_binoculars = false;
    if (equipment == nullptr) {
        std::cout << "[Automation] KR_BINOCULARS: no radar system, binoculars stay down\n";
        return;
    }
    if (!equipment->binocularsRaised)
        equipment->toggleBinoculars();
    std::cout << "[Automation] KR_BINOCULARS -> binoculars "
              << (equipment->binocularsRaised ? "up" : "DOWN (not carried)") << "\n";
}

void KRScriptedRun::stepEndAndExit(double t)
{
    if (m_endHuntTime > 0.0 && m_endHuntTime <= t) {
        m_endHuntTime = 0.0;
        if (!m_deps.endHunt) {
            std::cout << "[Automation] KR_END_HUNT_AFTER: no way to end the hunt, it carries on\n";
        } else {
            std::cout << "[Automation] KR_END_HUNT_AFTER: ending hunt " << m_deps.huntIndex + 1 << ", another follows\n";
            m_ended = true;
            m_deps.endHunt();
        }
    }
    // Slow frames can pass several screenshot times at once; those asked for before the exit are
    // taken first, one a frame.
    if (m_exitTime > 0.0 && m_exitTime <= t && !m_screenshots.pendingBefore(m_exitTime)) {
        std::cout << "[Automation] KR_EXIT_AFTER=" << m_exitTime << "s reached, closing window\n";
        m_exitTime = 0.0;
        if (m_deps.window != nullptr)
            m_deps.window->requestClose();
    }
}
