// What the player is doing, for the chat application's rich presence: "In the menus", waiting for
// a multiplayer hunt, or hunting on a map with the mod and the mode since the hunt began. The
// presence keeps the activity the game last asked for (cut to what the client accepts, the same
// hunt keeping its start); nothing is kept while it is switched off or has no application id.
// This build talks to no chat client: the activity is kept, not sent.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct KRModInfo;

class KRDiscordPresence {
public:
    struct Dependencies {
        std::string applicationId;                  // empty: the presence does nothing at all
        const std::vector<KRModInfo>* mods = nullptr;   // names a hunt's mod; may be null
        std::function<bool()> enabled;              // asked on every change; empty counts as off
    };
    struct Activity {
        std::string details;                        // first line; empty shows nothing
        std::string state;                          // second line
        std::int64_t start = 0;                     // Unix seconds; 0 for none
        bool operator==(const Activity&) const = default;
    };
    static constexpr std::size_t kMaxTextBytes = 128;

    explicit KRDiscordPresence(Dependencies dependencies, std::function<std::int64_t()> unixNow = {});

    void inMenu();
    void waitingForHunt();
    void hunting(const std::string& mapName, const std::string& modLoadMode, bool multiplayer);
    void show(Activity activity);

    // The activity last stored and how many changes were stored.
    const Activity& current() const { return m_current; }
    std::uint64_t generation() const { return m_generation; }

    // The name of the mod a hunt's load mode stands for; empty for none.
    static std::string modNameForLoadMode(const std::string& mode, const std::vector<KRModInfo>& mods);
    // A text as the client takes it: at most 128 bytes, never cut inside a UTF-8 sequence, empty
    // when shorter than 2 bytes.
    static std::string fit(const std::string& text);

private:
    Dependencies m_deps;
    std::function<std::int64_t()> m_unixNow;
    Activity m_current;
    std::uint64_t m_generation = 0;
};
