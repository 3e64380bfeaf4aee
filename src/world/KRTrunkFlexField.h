// The trunks of the map's trees lean when a heavy body pushes through or against them: each
// pressed tree is a damped two-dimensional spring (a lean toward x and z) pushed while the body
// touches it, swinging back, settling and then forgotten. The leans nearest the viewer go to the
// world-object programs as uFlexCount and uFlex; the first contact with a tree is reported as a
// strike to the callback (the renderer's tree-strike effects). Bodies come from the foliage push
// field; the field steps once per push-field frame, at 120 Hz. KR_TRUNK_FLEX_LOG (any value) logs
// the trees struck and settled; KR_TRUNK_FLEX_TEST (degrees) holds the trees near the viewer at
// that lean.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

class KRFoliagePushField;
class KRRhiShaderProgram;
class KRWorldModel;
class V2MapFile;
class V2MapRscFile;

struct KRTrunkFlexSpring {
    struct Tree {
        float x = 0.0f, z = 0.0f;   // placement anchor
        float wood = 0.0f;          // trunk radius, world units
        float tall = 0.0f;          // height, world units
        glm::vec2 tilt{0.0f};       // radians toward +x and +z
        glm::vec2 velocity{0.0f};
        bool pressed = false;       // pressed in its last step
        float peakLean = 0.0f;
        double born = 0.0;
        double lastStrike = -1e9;
    };
    struct Press {
        glm::vec2 dir{1.0f, 0.0f};  // unit, the way to lean
        float target = 0.0f;        // the lean the push holds it at
        float impulse = 0.0f;       // kick on first contact
    };

    // How stout the tree is, 0..1, and the largest lean it is asked to hold.
    static float stoutness(const Tree& tree);
    static float leanLimit(const Tree& tree);
    // One spring step; the lean never passes 1.15 times the limit.
    static void integrate(Tree& tree, const std::vector<Press>& presses, float dt);
};

class KRTrunkFlexField {
public:
    struct Strike {
        float x = 0.0f, y = 0.0f, z = 0.0f;   // anchor, at the pushing body's base height
        float tall = 0.0f;
        float canopy = 0.0f;                  // half the model's larger horizontal extent
        float dirX = 0.0f, dirZ = 0.0f;
        float strength = 0.0f, heaviness = 0.0f;
    };
    using StrikeCallback = std::function<void(const Strike&)>;
    using Presses = std::unordered_map<int, std::vector<KRTrunkFlexSpring::Press>>;

    static constexpr std::size_t kMaxTrees = 64;
    static constexpr std::size_t kMaxUploaded = 16;
    static constexpr double kStepSeconds = 1.0 / 120.0;
    static constexpr int kMaxStepsPerFrame = 24;

    // Takes the map, forgets every tree and restarts the step clock.
    void rebindMap(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);
    void setPushField(const KRFoliagePushField* field) { m_pushField = field; }
    void setStrikeCallback(StrikeCallback callback) { m_onStrike = std::move(callback); }
    bool hasStrikeCallback() const { return static_cast<bool>(m_onStrike); }

    // One frame: the presses of the push field's bodies, the strikes, the springs and settling.
    void step(double now);
    // This frame's presses by map cell, with the trees they create and the strikes they cause.
    void gatherPresses(double now, Presses& presses);
    // Steps once per push-field frame, then uFlexCount and uFlex, once per program and frame.
    void applyToShader(KRRhiShaderProgram& program);
    // The test mode: every yielding tree near the viewer held at the test lean toward +x and
    // struck every 2 s. Nothing while the test lean is 0.
    void holdTestTilt(double now);

    // The test lean in radians: KR_TRUNK_FLEX_TEST in degrees as the process started, else 0.
    static float testLean();
    static void setTestLean(float radians);

    const V2MapFile* map() const { return m_map.get(); }
    const std::unordered_map<int, KRTrunkFlexSpring::Tree>& trees() const { return m_trees; }

private:
    // The tree a yielding model with a radius makes at that cell, or false for any other object.
    bool treeAt(int x, int z, KRTrunkFlexSpring::Tree& tree, const KRWorldModel** model = nullptr) const;
    void advanceSprings(double now, const Presses& presses);
    void settle(double now, const Presses& presses);

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
    const KRFoliagePushField* m_pushField = nullptr;
    std::unordered_map<int, KRTrunkFlexSpring::Tree> m_trees;
    double m_lastStep = -1.0;
    std::uint64_t m_steppedFrame = 0;
    bool m_stepped = false;
    std::unordered_map<const KRRhiShaderProgram*, std::uint64_t> m_uploaded;
    StrikeCallback m_onStrike;
    std::vector<Strike> m_strikes;
};
