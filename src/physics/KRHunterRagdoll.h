// The physics ragdoll that takes over a body when a hunter or a creature falls, dies or is carried
// off in a creature's jaws: its tuning, the hits that start and push it, the scuffs of its sliding
// parts, and the operations its owners use (anchors, stepping, freezing). The simulation behind it
// lives in the ragdoll world that creates it; this class holds the state every ragdoll shares and
// answers on its own where no simulation is needed (anchors, rest flags, leaving the world).
//
// Lengths are world units (a standing hunter is 14.5 tall), times seconds, masses in the unit of
// Tuning::mass (80 for a hunter). Main thread only.
#pragma once
#include "physics/KRBlowSpec.h"
#include "physics/KRRagdollObstacle.h"
#include "physics/KRVictimHoldSpec.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRCarSkeleton;
struct CarFace;

class KRHunterRagdoll {
public:
    // Copied whole into each ragdoll; the defaults are a hunter's.
    struct Tuning {
        float mass = 80.0f;               // total mass shared out over the parts
        float referenceMass = 80.0f;      // mass hits and joint loosening are scaled against
        float partMinReach = 0.07f;       // share of the body height a bone's vertices must reach
        float jointSwing = 1.0f;          // joints that are neither spine, head, arm nor leg
        float jointTwist = 0.4f;
        float spineSwingMin = 0.15f;      // spine limits for a light hit …
        float spineSwingMax = 0.9f;       // … and a hard one
        float spineTwistMin = 0.1f;
        float spineTwistMax = 0.5f;
        float headHeight = 0.78f;         // share of the body height above which spine parts are head
        float headSwing = 0.4f;
        float headTwist = 0.15f;
        float headAngularDamping = 0.9f;
        float legSwing = 0.8f;
        float legTwist = 0.25f;
        float legLinearDamping = 0.2f;
        float legAngularDamping = 0.9f;
        float footAngularDamping = 0.95f;
        float armSwing = 0.8f;
        float armTwist = 0.3f;
        float armAngularDamping = 0.9f;
        float armTilt = 0.45f;
        float linearDamping = 0.15f;      // damping fractions of every part, 0..1
        float angularDamping = 0.85f;
        float jointSpinDamping = 8.0f;    // per second
        float friction = 0.8f;
        float slipBrake = 3.0f;           // per second
        float restitution = 0.08f;
        float shotImpulse = 5.0f;         // velocity change of a shot at strength 50
        float shotScaleMin = 0.6f;
        float shotScaleMax = 2.5f;
        float hitPartImpulse = 2.5f;
        float overkillImpulse = 110.0f;   // per 100 points of overkill
        float overkillBudget = 60.0f;
        float overkillLift = 0.45f;
        float overkillGain = 1.5f;
        float overkillFalloff = 0.35f;
        float maxStartSpeed = 40.0f;      // cap on the body velocity given at creation
        float joltGain = 3.0f;
        float joltFalloff = 0.25f;
        float joltDrop = 0.6f;
        float joltDropShare = 0.75f;
        float joltLift = 1.05f;
        float joltSpread = 0.8f;
        float joltYaw = 0.5f;
        float joltVariance = 0.3f;
        float holdFollowRate = 30.0f;     // the seven hold values, in KRVictimHoldSpec's order
        float holdMaxSpeed = 90.0f;
        float holdSmoothing = 0.12f;
        float holdStiffness = 0.8f;
        float holdLinearDamping = 0.35f;
        float holdAngularDamping = 0.88f;
        float releaseCarry = 0.5f;
        float groundRadius = 56.0f;       // half-size of the leased ground square
        float groundSpacing = 4.0f;
        float maxRadius = 3.0f;           // largest capsule radius
        bool useHulls = false;            // convex hulls for parts with four or more vertices
        bool creaturePlan = false;        // classify parts as a creature's, not a hunter's
        float slideDistance = 0.0f;       // slide allowed before damping ramps up; 0 turns it off
        float restThresholdEarly = 0.02f;
        double restQuietTime = 0.25;
        float restMassShare = 0.2f;
        double earlyPeriod = 10.0;
        float restThresholdLate = 0.08f;
        double maxExtraTime = 30.0;

        // A body's mass from its height: 80 × (max(height / 14.5, 0.05))³.
        static float massFromHeight(float height);
        // A creature's tuning from its mass and size (its height).
        static Tuning forCreature(float mass, float size);
        // Overwrites the hold fields with a holder's spec.
        void applyHold(const KRVictimHoldSpec& spec);
    };

    // What pushes a ragdoll at its start or later.
    struct Hit {
        glm::vec3 point{0.0f};            // world point the hit acts at
        glm::vec3 direction{0.0f};        // push direction, normalised where used
        float strength = 0.0f;            // 50 is the reference
        std::int32_t face = -1;           // struck face of the model, −1 for none
        float overkill = 0.0f;            // damage beyond death; each 100 adds overkillImpulse
        std::uint32_t seed = 0;           // nonzero asks for a seeded jolt instead of a push
        glm::vec3 velocity{0.0f};         // velocity the body had, given to every part
        glm::vec3 strikerVelocity{0.0f};  // velocity of whatever struck the body
        KRBlowSpec blow;

        // A creature's bite: pushes the victim away from the striker, horizontally.
        static Hit bite(const glm::vec3& striker, const glm::vec3& victim, float damage,
                        const glm::vec3& strikerVelocity, const KRBlowSpec& blow);
        // A body that drops where it stands, falling forward along its heading.
        static Hit collapse(const glm::vec3& position, const glm::vec3& heading);
    };

    // The pose a ragdoll is built from; the caller owns what it points at.
    struct Source {
        const KRCarSkeleton* skeleton = nullptr;
        std::vector<glm::vec3> posedVertices;     // model space, one per skeleton vertex
        std::vector<glm::mat4> boneTransforms;    // model space, one per bone
        std::vector<glm::vec3> joints;            // model space, one per bone
        const std::vector<CarFace>* faces = nullptr;
        glm::mat4 worldMatrix{1.0f};              // model space to world
        std::vector<KRRagdollObstacle> obstacles;
    };

    // One sliding ground contact of the last update.
    struct Scuff {
        glm::vec3 point{0.0f};
        glm::vec3 slip{0.0f};   // tangential velocity
        float speed = 0.0f;     // length of slip
        float radius = 0.0f;    // the part's radius
    };

    // What a holder grips.
    enum class AnchorPart : std::uint8_t { Feet = 0, Head = 1, Torso = 2, Neck = 3 };

    using GroundHeight = std::function<float(float x, float z)>;

    explicit KRHunterRagdoll(const Tuning& tuning);
    virtual ~KRHunterRagdoll();
    KRHunterRagdoll(const KRHunterRagdoll&) = delete;
    KRHunterRagdoll& operator=(const KRHunterRagdoll&) = delete;

    // Steps the ragdoll to the time now.
    virtual void update(double now);
    // Holds a part at a movable point, copying the spec (when given) over the hold tuning; false
    // when the ragdoll is not live or already held.
    virtual bool anchorTo(AnchorPart part, const glm::vec3& target, const KRVictimHoldSpec* spec);
    // Moves the held point toward the target over dt seconds (0 counts as 0.001).
    virtual void moveAnchor(const glm::vec3& target, float dt);
    // Lets the body fall with its velocity; the rest test's window starts again.
    virtual void releaseAnchor();
    // Freezes the ragdoll: it leaves the simulation and keeps its last pose.
    virtual void removeFromWorld();

    bool isLive() const { return live; }
    bool isSettled() const { return settled; }
    bool isHeld() const { return held; }
    const std::vector<Scuff>& getScuffs() const { return scuffs; }
    const Tuning& getTuning() const { return tuning; }
    const glm::vec3& getAnchorTarget() const { return anchorTarget; }

protected:
    Tuning tuning;
    std::vector<Scuff> scuffs;
    glm::vec3 anchorTarget{0.0f};
    double windowStart = 0.0;   // negative: the next update starts a new rest window
    bool held = false;
    bool settled = false;       // came to rest and left the world
    bool live = true;           // the bodies are in the world
};
