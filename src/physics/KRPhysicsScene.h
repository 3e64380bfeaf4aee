// The collision scene under the physics world: static triangle and box bodies in Bullet, each
// with a 16-bit collision group and mask, answering ray queries in world units.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

class KRPhysicsScene {
public:
    static constexpr std::uint32_t kInvalidBody = 0xFFFFFFFFu;

    struct Box {
        glm::vec3 center{0.0f};
        glm::vec3 halfExtent{0.0f};
    };

    struct Hit {
        std::uint32_t body = kInvalidBody;
        std::int32_t triangle = -1; // source triangle of a triangle body, -1 for boxes
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};     // always faces the ray's start
        float fraction = 0.0f;      // share of the way from start to end
    };

    KRPhysicsScene();
    ~KRPhysicsScene();
    KRPhysicsScene(const KRPhysicsScene&) = delete;
    KRPhysicsScene& operator=(const KRPhysicsScene&) = delete;

    // Triangle k is corners 3k..3k+2; corners past the last whole triangle are ignored and
    // triangles without area are skipped. No triangle with area: the invalid id.
    std::uint32_t addStaticTriangles(const std::vector<glm::vec3>& corners, std::uint16_t group, std::uint16_t mask);
    // One body of all the boxes; an empty list or a box without volume: the invalid id.
    std::uint32_t addStaticBoxes(const std::vector<Box>& boxes, std::uint16_t group, std::uint16_t mask);
    // One box that can be moved and taken out of the scene, in the scene at the centre with no
    // turn. A box without volume: the invalid id.
    std::uint32_t addMovableBox(const glm::vec3& halfExtent, const glm::vec3& center, std::uint16_t group,
                                std::uint16_t mask);
    // Places a body at the centre turned by yaw radians about the vertical axis.
    void moveBody(std::uint32_t body, const glm::vec3& center, float yaw);
    // Takes a body out of the scene (rays and contacts no longer see it) or puts it back.
    void setInWorld(std::uint32_t body, bool inWorld);
    bool isInWorld(std::uint32_t body) const;
    // Where a body stands: its centre and its turn about the vertical axis.
    struct Placement {
        glm::vec3 center{0.0f};
        float yaw = 0.0f;
    };
    Placement placement(std::uint32_t body) const;
    void removeBody(std::uint32_t body);
    std::size_t bodyCount() const;

    // Every body the segment meets, nearest first. Triangles answer from both sides; a box
    // answers only from outside, so a ray starting inside one does not hit it.
    void castRay(const glm::vec3& start, const glm::vec3& end, std::uint16_t group, std::uint16_t mask,
                 std::vector<Hit>& hits) const;

    // Every body a sphere of the radius meets on its way from start to end, nearest first, each
    // with its contact point and the surface normal facing back along the sweep.
    void castSphere(const glm::vec3& start, const glm::vec3& end, float radius, std::uint16_t group,
                    std::uint16_t mask, std::vector<Hit>& hits) const;

    // Whether two group and mask pairs see each other: each group shares a bit with the
    // other's mask, and a group with bit 0x20 is only seen by a mask with bit 0x20.
    static bool interacts(std::uint16_t groupA, std::uint16_t maskA, std::uint16_t groupB, std::uint16_t maskB);

private:
    struct Bullet;
    std::unique_ptr<Bullet> bullet_;
};
