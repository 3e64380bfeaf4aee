// The "Raycast Scene Snapshot" window: the creature pose, the ray and the result of the hit test
// the raycast scene visualizer shows, with buttons to clear the snapshots and to copy the snapshot's
// text dump. The overlay reaches the visualizer only through a Source the entry point lends it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

class KRRaycastSnapshotWindow {
public:
    static constexpr std::uint32_t kMortalFaceFlag = 0x10;

    // What the window shows of one snapshot.
    struct View {
        std::string characterName;
        double captureTime = 0.0;
        glm::vec3 position{0.0f};
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;   // radians
        float scale = 1.0f;
        std::string animationName;
        std::int32_t fromFrame = 0, toFrame = 0;
        float blend = 0.0f;
        float bodyBend = 0.0f, pitchBend = 0.0f;
        glm::vec3 rayOrigin{0.0f}, rayDirection{0.0f};
        float maxDistance = 0.0f;
        glm::vec3 localOrigin{0.0f}, localDirection{0.0f};   // the ray in the body's own space
        bool hit = false;
        glm::vec3 worldHit{0.0f}, localHit{0.0f}, normal{0.0f};
        float distance = 0.0f;
        std::int32_t faceIndex = -1;
        std::uint32_t faceFlags = 0;
        std::string debugString;
    };

    // The visualizer as the window sees it: its current snapshot (none when it holds none) and
    // the clearing of its snapshots.
    struct Source {
        std::function<std::optional<View>()> current;
        std::function<void()> clear;
    };

    // Shows the window while the source holds a snapshot, until its close box is pressed.
    static void render(const Source& source);

private:
    static void renderPose(const View& view);
    static void renderRay(const View& view);
    static void renderHit(const View& view);
};
