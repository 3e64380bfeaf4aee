// Where a hunter killed by a creature lies or hangs, and which way his body faces: pure functions
// of the killer's frame and the creature's death-body rule, shared by the kill broadcast, the
// local death bodies and the replicas that spawn them.
#pragma once
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRClassicAIController;
struct DeathBodyState;
class V2CarFile;

struct KillerFrame {
    glm::vec3 position{0.0f};   // the killer's world position
    glm::vec3 head{0.0f};       // its eating head, or its position when the head is not used
};

struct DeathBodyRule {
    float ahead = 0.0f;            // along the killer's forward axis
    float up = 0.0f;
    float side = 0.0f;             // along the killer's side axis
    float headPull = 0.0f;         // share of the way toward the eating head, used above 0
    bool turnAround = false;
    float yawOffsetDegrees = 0.0f;
    bool useHead = false;
    bool weld = false;             // hangs in the jaws; only with useHead
    float reach = 0.0f;            // how far a welded body hangs out in front of the head
};

struct DeathBodyPlacement {
    glm::vec3 base{0.0f};     // the head-derived offset from the killer's position
    glm::vec3 offset{0.0f};   // base plus the rule's offsets
    glm::vec3 facing{0.0f};   // horizontal unit direction
    float angle = 0.0f;       // yaw relative to the killer, radians
};

DeathBodyPlacement computeDeathBodyPlacement(const KillerFrame& frame, const DeathBodyRule& rule, float yaw);
// The same for a local death body and its killer: the head is the killer's eating head when the
// body is welded to it or pulled toward it, else its position.
DeathBodyPlacement computeDeathBodyPlacement(const KRClassicAIController& killer, const DeathBodyState& body, float yaw);
// The world matrix of a body welded to a killer whose world matrix is killer.
glm::mat4 weldedBodyMatrix(const glm::mat4& killer, const DeathBodyPlacement& placement);
// The vector mirrored in x and z for a body turned around, else unchanged.
glm::vec3 offsetAlongFacing(const glm::vec3& vector, const DeathBodyPlacement& placement);
// Whether the victim's body lies down: never after a trample; else whether the names match
// ignoring letter case (an empty first name never does).
bool victimLiesDown(bool trample, const std::string& clip, const std::string& lyingClip);
// How far ahead of its origin the body's chest lies at the clip's last frame, in world units;
// 0 without a model, the clip or a frame.
float lyingChestAhead(const V2CarFile* model, const std::string& clip, float scale);
