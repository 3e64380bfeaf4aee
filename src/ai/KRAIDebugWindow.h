// The debug window of a creature whose record turns debugging on: its path-finding and attack
// state and a scrolling, time-stamped log of what its AI does, drawn with Dear ImGui. Windows
// live in a process-wide registry by name; the registry is used on the main thread only.
//
// A window its user closes is dropped at the next renderAllWindows while creatures may still
// write to it from the AI workers: creatures reach their window only through a Link, which
// writes nothing once the window is closed or gone.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <imgui.h>

struct AIDebugMessage {
    std::string text;
    std::chrono::system_clock::time_point time;
};

// What the creature AI copies into its window once per step.
struct PathfindingState {
    std::string mode = "NORMAL";
    std::int32_t frustration = 0;
    std::int32_t noWay = 0;
    std::int32_t collisions = 0;
    std::int32_t physicsStuck = 0;
    std::string blockage = "None";
    float moved = 0.0f;
    float distance = 0.0f;
    float speed = 0.0f;
    float maxSpeed = 0.0f;
    float friction = 1.0f;
    float playerDistanceUnits = 0.0f;
    float playerDistanceTiles = 0.0f;
    float heightDiff = 0.0f;        // player height minus creature height
    float turnAngle = 0.0f;         // degrees
    float turnRate = 0.0f;          // degrees per second
    float bodyBendRadians = 0.0f;
    float bodyBendDegrees = 0.0f;
    std::string attackState = "NONE";
    std::int32_t stateNumber = 0;
    double attackTime = 0.0;        // seconds
    std::string attackAnim;
    float health = 100.0f;
    float maxHealth = 100.0f;
};

class KRAIDebugWindow {
public:
    static constexpr std::size_t kMaxMessages = 200;
    static constexpr std::int32_t kWindowOffsetStep = 25;

    // A creature's way to its window: writes go nowhere once the window is closed or deleted.
    // Copyable; callable from any thread.
    class Link {
    public:
        Link() = default;
        explicit Link(const std::shared_ptr<KRAIDebugWindow>& window) : m_window(window) {}

        // Whether the window is still there and open.
        bool attached() const;
        void addMessage(const std::string& text) const;
        void updatePathfindingState(const PathfindingState& state) const;

    private:
        std::weak_ptr<KRAIDebugWindow> m_window;
    };

    // The window of that name, made and registered on first use (the next offset with it).
    static std::shared_ptr<KRAIDebugWindow> getOrCreateInstance(const std::string& name);
    // Renders every registered window, then drops every window its user closed.
    static void renderAllWindows();
    // Drops every window; the next one opens at offset 0 again.
    static void cleanup();
    static std::size_t instanceCount();

    explicit KRAIDebugWindow(std::string name, std::int32_t windowOffset);

    // Appends a time-stamped message, dropping the oldest beyond 200. Nothing once closed.
    void addMessage(const std::string& text);
    void updatePathfindingState(const PathfindingState& state);
    // Draws the window while it is open; its close button closes it.
    void render();
    // Empties the log (the window's "Clear" button).
    void clearMessages();

    const std::string& name() const { return m_name; }
    std::int32_t windowOffset() const { return m_windowOffset; }
    bool isOpen() const { return m_open.load(); }
    std::deque<AIDebugMessage> messages() const;
    PathfindingState state() const;

    // The colours the table shows values in.
    static ImVec4 modeColour(const std::string& mode);
    static ImVec4 physicsStuckColour(std::int32_t physicsStuck);
    static ImVec4 blockageColour(const std::string& blockage);
    static ImVec4 frictionColour(float friction);
    static ImVec4 bodyBendColour(float degrees);
    static ImVec4 attackStateColour(const std::string& attackState);
    static ImVec4 healthColour(float health, float maxHealth);
    // "HH:MM:SS.mmm" in local time.
    static std::string timeStamp(std::chrono::system_clock::time_point time);

private:
    void renderHeader();
    void renderStateTable(const PathfindingState& state);
    void renderLog();

    const std::string m_name;
    const std::int32_t m_windowOffset;
    mutable std::mutex m_mutex;   // the messages and the state
    std::deque<AIDebugMessage> m_messages;
    PathfindingState m_state;
    bool m_autoScroll = true;
    std::atomic<bool> m_open{true};

    static std::unordered_map<std::string, std::shared_ptr<KRAIDebugWindow>> s_instances;
    static std::int32_t s_nextWindowOffset;
};
