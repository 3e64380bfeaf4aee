#include "physics/KRPhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <btBulletCollisionCommon.h>

namespace {

constexpr std::uint16_t kLayerZeroBit = 0x20;

btVector3 toBullet(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}

glm::vec3 fromBullet(const btVector3& v)
{
    return {float(v.x()), float(v.y()), float(v.z())};
}

bool hasArea(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    return n.x * n.x + n.y * n.y + n.z * n.z > 1e-12f;
}

bool strictlyInside(const glm::vec3& p, const KRPhysicsScene::Box& box)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::abs(p[axis] - box.center[axis]) < box.halfExtent[axis])) return false;
    return true;
}

} // namespace

// One body of the scene with the shapes it owns.
struct KRPhysicsSceneBody {
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btTriangleMesh> mesh;
    std::vector<std::int32_t> sourceTriangles; // mesh triangle -> triangle of the caller's list
    std::vector<KRPhysicsScene::Box> boxes;
    std::uint16_t group = 0;
    std::uint16_t mask = 0;
    bool inWorld = true;
};

using SceneBodies = std::unordered_map<std::uint32_t, KRPhysicsSceneBody>;

struct KRPhysicsScene::Bullet {

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    SceneBodies bodies;
    std::uint32_t nextId = 0;

    ~Bullet()
    {
        for (auto& [id, body] : bodies) {
            if (body.inWorld) world.removeCollisionObject(body.object.get());
        }
    }

    std::uint32_t add(KRPhysicsSceneBody body, std::uint16_t group, std::uint16_t mask,
                      int flags = btCollisionObject::CF_STATIC_OBJECT)
    {
        body.object = std::make_unique<btCollisionObject>();
        body.object->setCollisionShape(body.shape.get());
        body.object->setCollisionFlags(flags);
        body.group = group;
        body.mask = mask;
        const std::uint32_t id = nextId++;
        body.object->setUserIndex(static_cast<int>(id));
        world.addCollisionObject(body.object.get(), group, mask);
        bodies.emplace(id, std::move(body));
        return id;
    }
};

namespace {

// Collects every hit of one ray that passes the group and mask rule.
class AllHits : public btCollisionWorld::RayResultCallback {
public:
    AllHits(const SceneBodies& bodies, const btVector3& from,
            const btVector3& to, std::uint16_t group, std::uint16_t mask)
        : bodies_(bodies), from_(from), to_(to), group_(group), mask_(mask)
    {
        m_flags = 0; // triangles answer from both sides
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return KRPhysicsScene::interacts(group_, mask_, std::uint16_t(proxy->m_collisionFilterGroup),
                                         std::uint16_t(proxy->m_collisionFilterMask));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const auto id = static_cast<std::uint32_t>(result.m_collisionObject->getUserIndex());
        const KRPhysicsSceneBody& body = bodies_.at(id);
        KRPhysicsScene::Hit hit;
        hit.body = id;
        hit.fraction = float(result.m_hitFraction);
        hit.point = fromBullet(from_.lerp(to_, result.m_hitFraction));
        // Bullet numbers the triangle of a mesh, or the child of a compound, as its triangle index.
        const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        if (!body.boxes.empty() && startsInside(body, part)) return m_closestHitFraction;
        if (body.mesh && part >= 0) hit.triangle = body.sourceTriangles.at(std::size_t(part));
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0) normal.normalize();
        if (normal.dot(to_ - from_) > 0) normal = -normal;
        hit.normal = fromBullet(normal);
        hits.push_back(hit);
        m_collisionObject = result.m_collisionObject;
        return m_closestHitFraction;
    }

    std::vector<KRPhysicsScene::Hit> hits;

private:
    bool startsInside(const KRPhysicsSceneBody& body, int box) const
    {
        if (box < 0 || std::size_t(box) >= body.boxes.size()) return false;
        const btVector3 local = body.object->getWorldTransform().invXform(from_);
        return strictlyInside(fromBullet(local), body.boxes[std::size_t(box)]);
    }

    const SceneBodies& bodies_;
    btVector3 from_, to_;
    std::uint16_t group_, mask_;
};

// Collects every body one sphere sweep meets that passes the group and mask rule.
class AllSweepHits : public btCollisionWorld::ConvexResultCallback {
public:
    AllSweepHits(const SceneBodies& bodies, const btVector3& from, const btVector3& to, std::uint16_t group,
                 std::uint16_t mask)
        : bodies_(bodies), from_(from), to_(to), group_(group), mask_(mask)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return KRPhysicsScene::interacts(group_, mask_, std::uint16_t(proxy->m_collisionFilterGroup),
                                         std::uint16_t(proxy->m_collisionFilterMask));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const auto id = static_cast<std::uint32_t>(result.m_hitCollisionObject->getUserIndex());
        const KRPhysicsSceneBody& body = bodies_.at(id);
        KRPhysicsScene::Hit hit;
        hit.body = id;
        hit.fraction = float(result.m_hitFraction);
        hit.point = fromBullet(result.m_hitPointLocal);
        const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        if (body.mesh && part >= 0 && std::size_t(part) < body.sourceTriangles.size())
            hit.triangle = body.sourceTriangles[std::size_t(part)];
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0) normal.normalize();
        if (normal.dot(to_ - from_) > 0) normal = -normal;
        hit.normal = fromBullet(normal);
        hits.push_back(hit);
        return m_closestHitFraction;
    }

    std::vector<KRPhysicsScene::Hit> hits;

private:
    const SceneBodies& bodies_;
    btVector3 from_, to_;
    std::uint16_t group_, mask_;
};

} // namespace

KRPhysicsScene::KRPhysicsScene() : bullet_(std::make_unique<Bullet>()) {}

KRPhysicsScene::~KRPhysicsScene() = default;

std::uint32_t KRPhysicsScene::addStaticTriangles(const std::vector<glm::vec3>& corners, std::uint16_t group,
                                                 std::uint16_t mask)
{
    KRPhysicsSceneBody body;
    body.mesh = std::make_unique<btTriangleMesh>();
    for (std::size_t k = 0; 3 * k + 2 < corners.size(); ++k) {
        const glm::vec3 &a = corners[3 * k], &b = corners[3 * k + 1], &c = corners[3 * k + 2];
        if (!hasArea(a, b, c)) continue;
        body.mesh->addTriangle(toBullet(a), toBullet(b), toBullet(c));
        body.sourceTriangles.push_back(static_cast<std::int32_t>(k));
    }
    if (body.sourceTriangles.empty()) return kInvalidBody;
    body.shape = std::make_unique<btBvhTriangleMeshShape>(body.mesh.get(), true);
    return bullet_->add(std::move(body), group, mask);
}

namespace {

// One body of boxes in a compound shape; false for an empty list or a box without volume.
bool buildBoxes(const std::vector<KRPhysicsScene::Box>& boxes, KRPhysicsSceneBody& body)
{
    if (boxes.empty()) return false;
    auto compound = std::make_unique<btCompoundShape>(true, int(boxes.size()));
    for (const KRPhysicsScene::Box& box : boxes) {
        if (!(box.halfExtent.x > 0.0f && box.halfExtent.y > 0.0f && box.halfExtent.z > 0.0f)) return false;
        auto child = std::make_unique<btBoxShape>(toBullet(box.halfExtent));
        child->setMargin(std::min({btScalar(0.04), btScalar(box.halfExtent.x), btScalar(box.halfExtent.y), btScalar(box.halfExtent.z)}));
        btTransform at;
        at.setIdentity();
        at.setOrigin(toBullet(box.center));
        compound->addChildShape(at, child.get());
        body.children.push_back(std::move(child));
    }
    body.shape = std::move(compound);
    body.boxes = boxes;
    return true;
}

} // namespace

std::uint32_t KRPhysicsScene::addStaticBoxes(const std::vector<Box>& boxes, std::uint16_t group, std::uint16_t mask)
{
    KRPhysicsSceneBody body;
    if (!buildBoxes(boxes, body)) return kInvalidBody;
    return bullet_->add(std::move(body), group, mask);
}

std::uint32_t KRPhysicsScene::addMovableBox(const glm::vec3& halfExtent, const glm::vec3& center, std::uint16_t group,
                                            std::uint16_t mask)
{
    KRPhysicsSceneBody body;
    if (!buildBoxes({Box{glm::vec3(0.0f), halfExtent}}, body)) return kInvalidBody;
    const std::uint32_t id = bullet_->add(std::move(body), group, mask, btCollisionObject::CF_KINEMATIC_OBJECT);
    moveBody(id, center, 0.0f);
    return id;
}

void KRPhysicsScene::moveBody(std::uint32_t body, const glm::vec3& center, float yaw)
{
    auto it = bullet_->bodies.find(body);
    if (it == bullet_->bodies.end()) return;
    btTransform at;
    at.setIdentity();
    at.setOrigin(toBullet(center));
    at.setRotation(btQuaternion(0, btSin(yaw / 2), 0, btCos(yaw / 2)));
    it->second.object->setWorldTransform(at);
    if (it->second.inWorld) bullet_->world.updateSingleAabb(it->second.object.get());
}

void KRPhysicsScene::setInWorld(std::uint32_t body, bool inWorld)
{
    auto it = bullet_->bodies.find(body);
    if (it == bullet_->bodies.end() || it->second.inWorld == inWorld) return;
    KRPhysicsSceneBody& entry = it->second;
    if (inWorld) {
        bullet_->world.addCollisionObject(entry.object.get(), entry.group, entry.mask);
    } else {
        bullet_->world.removeCollisionObject(entry.object.get());
    }
    entry.inWorld = inWorld;
}

bool KRPhysicsScene::isInWorld(std::uint32_t body) const
{
    auto it = bullet_->bodies.find(body);
    return it != bullet_->bodies.end() && it->second.inWorld;
}

KRPhysicsScene::Placement KRPhysicsScene::placement(std::uint32_t body) const
{
    auto it = bullet_->bodies.find(body);
    if (it == bullet_->bodies.end()) return {};
    const btTransform& at = it->second.object->getWorldTransform();
    const btQuaternion turn = at.getRotation();
    return {fromBullet(at.getOrigin()), float(2.0 * std::atan2(turn.y(), turn.w()))};
}

void KRPhysicsScene::removeBody(std::uint32_t body)
{
    auto it = bullet_->bodies.find(body);
    if (it == bullet_->bodies.end()) return;
    if (it->second.inWorld) bullet_->world.removeCollisionObject(it->second.object.get());
    bullet_->bodies.erase(it);
}

std::size_t KRPhysicsScene::bodyCount() const
{
    return bullet_->bodies.size();
}

void KRPhysicsScene::castRay(const glm::vec3& start, const glm::vec3& end, std::uint16_t group, std::uint16_t mask,
                             std::vector<Hit>& hits) const
{
    hits.clear();
    AllHits collector(bullet_->bodies, toBullet(start), toBullet(end), group, mask);
    bullet_->world.rayTest(toBullet(start), toBullet(end), collector);
    hits = std::move(collector.hits);
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
}

void KRPhysicsScene::castSphere(const glm::vec3& start, const glm::vec3& end, float radius, std::uint16_t group,
                                std::uint16_t mask, std::vector<Hit>& hits) const
{
    hits.clear();
    if (!(radius > 0.0f)) return;
    const btSphereShape sphere(radius);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(toBullet(start));
    to.setOrigin(toBullet(end));
    AllSweepHits collector(bullet_->bodies, from.getOrigin(), to.getOrigin(), group, mask);
    bullet_->world.convexSweepTest(&sphere, from, to, collector);
    hits = std::move(collector.hits);
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
}

bool KRPhysicsScene::interacts(std::uint16_t groupA, std::uint16_t maskA, std::uint16_t groupB, std::uint16_t maskB)
{
    if ((groupA & maskB) == 0 || (groupB & maskA) == 0) return false;
    if ((groupA & kLayerZeroBit) && !(maskB & kLayerZeroBit)) return false;
    return !((groupB & kLayerZeroBit) && !(maskA & kLayerZeroBit));
}
