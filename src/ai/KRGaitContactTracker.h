// Where one animated body's feet meet the ground: binds to the body's model, finds its gait
// table once, places the table's contacts for the current pose on the terrain, and reports
// the feet that touched down since the previous frame so footsteps land with the animation.
#pragma once
#include "ai/core/KRGaitTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRFootprintShapes;
class V2CarFile;

class KRGaitContactTracker {
public:
    using GroundHeight = std::function<float(float x, float z)>;

    // Binding another model forgets everything of the last one; the same model changes nothing.
    // The model must outlive the binding.
    void bind(const V2CarFile* model);
    // Forgets the resolved contacts, keeping the binding and the footstep position.
    void clear();

    // The model's gait table, looked up once per binding; null without clusters or a model.
    const KRGaitTable* table();
    // The model's footprint shapes, null when unbound.
    const KRFootprintShapes* shapes() const;
    // Whether the clip's touchdowns make footsteps: baked in the table and not a belly-dragger.
    bool drivesFootsteps(const std::string& clip);
    // Appends the clusters that touched down since the last frame given; true when any did.
    // The first frame of a clip, or the same frame again, reports nothing.
    bool stepEdges(const std::string& clip, int frame, std::vector<int>& clusters);
    // Places the pose's contacts (clip frames a and b blended by t) in the world on the ground.
    void resolve(const std::string& clip, int frameA, int frameB, float t, const glm::mat4& bodyTransform,
                 float worldScale, float bend, float pitch, const GroundHeight& groundHeight);
    // Appends the index of every contact planted firmly enough to bear weight now.
    void plantedNow(std::vector<int>& indices) const;

    bool valid() const { return m_valid; }
    const std::vector<GaitContactSample>& samples() const { return m_samples; }
    const std::vector<glm::vec3>& contactPositions() const { return m_contactPositions; }
    const std::vector<float>& contactRadii() const { return m_contactRadii; }
    const std::vector<float>& contactWeights() const { return m_contactWeights; }
    const std::vector<std::uint8_t>& contactDragging() const { return m_contactDragging; }
    // Per contact: x and z of the body's x axis, x and z of its z axis.
    const std::vector<std::array<float, 4>>& contactAxes() const { return m_contactAxes; }
    // How far the lowest contact stood above the ground before it was set on it.
    float lowestClearance() const { return m_lowestClearance; }

private:
    void resizeContacts(std::size_t count);

    const V2CarFile* m_model = nullptr;
    const KRGaitTable* m_cachedTable = nullptr;
    bool m_tableLooked = false;
    std::vector<GaitContactSample> m_samples;
    std::vector<glm::vec3> m_contactPositions;
    std::vector<float> m_contactRadii;
    std::vector<float> m_contactWeights;
    std::vector<std::uint8_t> m_contactDragging;
    std::vector<std::array<float, 4>> m_contactAxes;
    float m_lowestClearance = 0.0f;
    bool m_valid = false;
    int m_lastFrame = -1;
    std::string m_lastClip;
};
