// The sample world drawn whole for tests: loads a world's configuration, builds the world's
// renderers in the session set-up's order (resource file with its clouds, map, terrain renderer,
// world objects with their impostors, environment probe, image-based light, post-processing) and
// draws one game frame in the frame loop's order (creature shadows, terrain, sky, world objects,
// characters, post-processing, environment probe), then saves it with KRScreenshot.
//
// It stands in for the entry point's session rows until they draw the world themselves. The camera
// stands on the island's southern hill looking north-east over the lake; the creatures stand in
// front of it. The process clock must be scripted by the caller (every frame then draws the same
// pixels). Needs a current OpenGL device whose window is kWidth x kHeight.
#pragma once
#include <glm/glm.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Camera;
class KRRhiDevice;

namespace krtest {

class MilestoneFrame {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr int kMaxCreatures = 3;

    struct Options {
        int creatures = kMaxCreatures;   // 0 to kMaxCreatures
        bool ground = true;              // the terrain pass draws the ground
        bool objects = true;             // the world objects pass runs
        bool worldModels = true;         // the world objects pass draws the resource file's models
        bool mapObjects = true;          // false: every object placement is taken off the map on load
    };

    // configPath: the world's "config.json" (as tools/sample_world writes it).
    MilestoneFrame(KRRhiDevice& device, const std::filesystem::path& configPath, Options options);
    ~MilestoneFrame();
    MilestoneFrame(const MilestoneFrame&) = delete;
    MilestoneFrame& operator=(const MilestoneFrame&) = delete;

    // Draws one frame at the clock's time and saves it in folder; the PNG's path, empty when the
    // screenshot was not written.
    std::string draw(const std::filesystem::path& folder);

    const Camera& camera() const;
    // Where each creature stands (its body's centre), in world units.
    std::vector<glm::vec3> creatureCentres() const;
    // A world position in window pixels, x from the left and y from the top.
    glm::vec2 toWindow(const glm::vec3& world) const;
    // Whether the creature shadow map was drawn in the last frame.
    bool creatureShadowsDrawn() const;

private:
    struct World;
    std::unique_ptr<World> m_world;
};

} // namespace krtest
