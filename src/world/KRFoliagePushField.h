// The bodies moving through plants this frame (hunters, creatures, remote players, computer
// hunters) and the wake each leaves behind, uploaded nearest first to the plant and world-object
// programs, which part, lay over and spring back the plants on the GPU with no state of their own.
// The frame loop begins a frame, adds the bodies, and the renderers upload the list once per
// program and frame.
#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRRhiShaderProgram;

// One body in this frame (world units).
struct KRFoliagePusher {
    float x = 0.0f, z = 0.0f;   // centre on the ground plane; both finite
    float groundY = 0.0f;       // feet
    float bellyY = 0.0f;        // where the legs end; groundY for a lying body or a hunter
    float topY = 0.0f;
    float bodyRadius = 0.0f;    // 0 or less: ignored
    float legRadius = 0.0f;
    float headingX = 0.0f, headingZ = 0.0f;   // smoothed unit heading, (0, 0) while unknown
    float moving = 0.0f;        // 0..1, how much the body is under way
    std::uint64_t id = 0;
    float weight = 1.0f;        // in hunters
    bool lying = false;         // pushes plants but makes no foliage contact
    bool creature = false;
    bool local = false;         // the local player's own body
};

class KRFoliagePushField {
public:
    static constexpr double kWakeSeconds = 3.0;
    static constexpr double kTrackSeconds = 4.0;
    static constexpr std::size_t kMaxWake = 96;
    static constexpr std::size_t kMaxUploaded = 24;
    static constexpr float kMaxBend = 1.3962634f;   // 80 degrees

    // A classic creature as the creature AI describes it to the field.
    struct Creature {
        std::uint64_t id = 0;
        glm::vec3 position{0.0f};
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};   // its world box
        float bodyRadius = 0.0f;     // configured; 0 or less: from the box
        float weight = 1.0f;         // in hunters
        bool lying = false;          // dead or down
        bool groundContact = true;   // a standing creature without it is airborne
        glm::vec2 look{0.0f, 1.0f};  // look direction (x, z)
    };
    // A body driven from elsewhere: a remote player, a computer hunter, the possessed creature.
    struct RemoteBody {
        glm::vec3 feet{0.0f};
        float weight = 1.0f;         // the body's weight in hunters (creature-shaped bodies)
        float scale = 1.0f;
        bool hunterShaped = true;
        float length = 120.0f, height = 200.0f, centre = 100.0f;   // creature shape, model units
        bool local = false;
    };

    struct Track {
        glm::vec2 position{0.0f}, previous{0.0f}, wakeAnchor{0.0f}, heading{0.0f};
        float moving = 0.0f;
        double lastUpdate = 0.0;
        bool seen = false;
    };
    struct WakeSample {
        KRFoliagePusher body;
        double time = 0.0;
    };

    // Starts a frame: keeps the time and view, empties the list, drops old wake and tracks.
    void beginFrame(double now, const glm::vec3& view);
    // Adds a body under its key (smoothed, headed and waked through the key's track); a body
    // without a radius or at a position that is not finite is refused.
    void add(std::uint64_t key, const KRFoliagePusher& body);
    // The local hunter: feet, height, the camera's facing; lying and deep water lay it down.
    void addHunter(std::uint64_t key, const glm::vec3& feet, float height, const glm::vec3& facing, bool lying,
                   bool deepWater);
    // A creature in view under the key id × 4 (+ i for the i-th of up to four samples along a
    // long body); an airborne standing creature is not added.
    void addClassicAI(const Creature& creature);
    // A remote body under its key: hunter-shaped, a column 10 × scale wide and 16 × scale high;
    // creature-shaped, sized from its length, height and centre at scale / 16.
    void addRemoteBody(std::uint64_t key, const RemoteBody& body);
    // Turns the track's heading toward the wanted direction at most 1.6 rad/s and returns it.
    glm::vec2 dampedFacing(Track& track, glm::vec2 wanted) const;

    // uPushCount, uPushMaxBend and the uPushPos, uPushSpan, uPushDir arrays of the nearest live
    // bodies, then the nearest wake; once per program and frame.
    void applyToShader(KRRhiShaderProgram& program);

    const std::vector<KRFoliagePusher>& pushers() const { return m_pushers; }
    const std::deque<WakeSample>& wake() const { return m_wake; }
    const Track* track(std::uint64_t key) const;
    double now() const { return m_now; }
    const glm::vec3& view() const { return m_view; }
    std::uint64_t frame() const { return m_frame; }

private:
    void followTrack(Track& track, float x, float z);
    void layWake(Track& track, const KRFoliagePusher& pushed);

    std::vector<KRFoliagePusher> m_pushers;
    std::deque<WakeSample> m_wake;
    std::unordered_map<std::uint64_t, Track> m_tracks;
    double m_now = 0.0;
    glm::vec3 m_view{0.0f};
    std::uint64_t m_frame = 0;
    std::unordered_map<const KRRhiShaderProgram*, std::uint64_t> m_uploaded;
};
