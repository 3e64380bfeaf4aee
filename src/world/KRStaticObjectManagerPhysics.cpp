// The static objects' bodies in the physics world: one per mesh, solid or layer-0 box instance,
// compound boxes per material and mask for the box pieces of other layers, and free colliders.
#include <algorithm>
#include <iostream>

#include "physics/KRPhysicsWorld.h"
#include "world/KRGLTFModel.h"
#include "world/KRStaticObjectManager.h"

namespace {

constexpr std::int16_t kStaticObjectGroup = KRPhysicsWorld::kStaticGroup;
constexpr std::uint16_t kAlwaysSetBits = 0xFFE0;
constexpr std::uint16_t kMovementBit = 0x10;
constexpr std::uint16_t kShotBit = 0x08;
constexpr std::int16_t kMeshMask = std::int16_t(0xFFEF);     // stops shots, not movement
constexpr std::int16_t kColliderMask = std::int16_t(0xFFF8); // stops movement and shots
constexpr std::int32_t kStaticObjectKind = 1;

// Half extents of an instance's world box, none when the box has no volume.
bool boxOf(const StaticObjectInstance& instance, KRPhysicsWorld::StaticBox& box)
{
    const WorldAABB& b = instance.worldBounds;
    box.halfExtent = (b.max - b.min) * 0.5f;
    box.center = (b.min + b.max) * 0.5f;
    return box.halfExtent.x > 0.0f && box.halfExtent.y > 0.0f && box.halfExtent.z > 0.0f;
}

// Every whole triangle of every mesh, its corners moved into the world by the matrix.
std::vector<glm::vec3> triangleCorners(const KRGLTFModel& model, const glm::mat4& matrix)
{
    std::vector<glm::vec3> corners;
    for (const auto& mesh : model.getMeshes()) {
        const std::vector<Vertex>& vertices = mesh->getVertices();
        const std::vector<std::uint32_t>& indices = mesh->getIndices();
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            if (std::max({indices[i], indices[i + 1], indices[i + 2]}) >= vertices.size()) continue;
            for (std::size_t k = 0; k < 3; ++k)
                corners.push_back(glm::vec3(matrix * glm::vec4(vertices[indices[i + k]].position, 1.0f)));
        }
    }
    return corners;
}

struct BoxGroup {
    std::string material;
    std::int16_t mask = 0;
    std::vector<KRPhysicsWorld::StaticBox> boxes;
};

} // namespace

std::int16_t KRStaticObjectManager::boxMask(const ConfigStaticObject& config)
{
    std::uint16_t mask = kAlwaysSetBits;
    if (config.blocksMovement) mask |= kMovementBit;
    if (config.blocksShots) mask |= kShotBit;
    return static_cast<std::int16_t>(mask);
}

void KRStaticObjectManager::registerBody(std::uint32_t body, std::int32_t index, const std::string& material)
{
    KRPhysicsWorld::CollisionObjectInfo info;
    info.kind = kStaticObjectKind;
    info.modelIndex = index;
    info.instanceIndex = -1;
    info.name = material;
    m_physicsWorld->registerCollisionObject(body, info);
}

std::uint32_t KRStaticObjectManager::instanceBody(const StaticObjectInstance& instance, const KRGLTFModel& model)
{
    const ConfigStaticObject& config = instance.config;
    if (config.collisionShape == ConfigStaticObject::Box) {
        KRPhysicsWorld::StaticBox box;
        if (instance.layer != 0 || !boxOf(instance, box)) return KRPhysicsWorld::kInvalidBody;
        return m_physicsWorld->addStaticBox(box.center, box.halfExtent, kStaticObjectGroup, boxMask(config));
    }
    if (config.collisionShape == ConfigStaticObject::Mesh && !config.blocksShots) return KRPhysicsWorld::kInvalidBody;
    const std::vector<glm::vec3> corners = triangleCorners(model, instance.modelMatrix);
    if (corners.empty()) return KRPhysicsWorld::kInvalidBody;
    const std::int16_t mask = config.collisionShape == ConfigStaticObject::Solid ? boxMask(config) : kMeshMask;
    return m_physicsWorld->addStaticTriangles(corners, kStaticObjectGroup, mask);
}

void KRStaticObjectManager::registerInstancePhysics(StaticObjectInstance& instance, const KRGLTFModel& model,
                                                    std::int32_t index)
{
    if (!m_physicsWorld || !instance.config.collisionEnabled || instance.bodyId != KRPhysicsWorld::kInvalidBody) return;
    const std::uint32_t body = instanceBody(instance, model);
    if (body == KRPhysicsWorld::kInvalidBody) return;
    registerBody(body, index, instance.config.material);
    instance.bodyId = body;
}

void KRStaticObjectManager::releaseInstancePhysics(StaticObjectInstance& instance)
{
    if (instance.bodyId != KRPhysicsWorld::kInvalidBody && m_physicsWorld) m_physicsWorld->removeBody(instance.bodyId);
    instance.bodyId = KRPhysicsWorld::kInvalidBody;
}

void KRStaticObjectManager::buildLayerBodies(std::int32_t layer)
{
    if (!m_physicsWorld || m_layerBodies.count(layer)) return;
    std::vector<std::uint32_t>& bodies = m_layerBodies[layer];
    std::vector<BoxGroup> groups;
    for (const StaticObjectEntry& entry : m_entries)
        for (const StaticObjectInstance& instance : entry.instances) {
            const ConfigStaticObject& config = instance.config;
            KRPhysicsWorld::StaticBox box;
            if (instance.layer != layer || !config.collisionEnabled || config.collisionShape != ConfigStaticObject::Box ||
                !boxOf(instance, box))
                continue;
            const std::int16_t mask = boxMask(config);
            auto group = std::find_if(groups.begin(), groups.end(), [&](const BoxGroup& g) {
                return g.material == config.material && g.mask == mask;
            });
            if (group == groups.end()) group = groups.insert(groups.end(), BoxGroup{config.material, mask, {}});
            group->boxes.push_back(box);
        }
    for (const BoxGroup& group : groups) {
        const std::uint32_t body = m_physicsWorld->addStaticBoxes(group.boxes, kStaticObjectGroup, group.mask);
        if (body == KRPhysicsWorld::kInvalidBody) continue;
        registerBody(body, -1, group.material);
        bodies.push_back(body);
    }
}

void KRStaticObjectManager::releaseLayerBodies(std::int32_t layer)
{
    auto it = m_layerBodies.find(layer);
    if (it == m_layerBodies.end()) return;
    if (m_physicsWorld)
        for (std::uint32_t body : it->second) m_physicsWorld->removeBody(body);
    m_layerBodies.erase(it);
}

void KRStaticObjectManager::registerPhysicsCollision(KRPhysicsWorld* world)
{
    if (!world) {
        std::cout << "[StaticObjectManager] Cannot register physics - null physics world\n";
        return;
    }
    unregisterPhysicsCollision();
    m_physicsWorld = world;
    std::vector<std::int32_t> layers;
    std::size_t count = 0;
    for (StaticObjectEntry& entry : m_entries) {
        if (!entry.model) continue;
        for (std::size_t j = 0; j < entry.instances.size(); ++j) {
            StaticObjectInstance& instance = entry.instances[j];
            registerInstancePhysics(instance, *entry.model, static_cast<std::int32_t>(j));
            if (instance.layer != 0 && std::find(layers.begin(), layers.end(), instance.layer) == layers.end())
                layers.push_back(instance.layer);
            if (instance.bodyId != KRPhysicsWorld::kInvalidBody) ++count;
        }
    }
    for (std::int32_t layer : layers) buildLayerBodies(layer);
    if (count > 0)
        std::cout << "[StaticObjectManager] Registered " << count
                  << " collision bod(ies) (mesh shapes stop shots; box shapes also stop the hunter)\n";
}

void KRStaticObjectManager::unregisterPhysicsCollision()
{
    if (!m_physicsWorld) return;
    while (!m_layerBodies.empty()) releaseLayerBodies(m_layerBodies.begin()->first);
    for (StaticObjectEntry& entry : m_entries)
        for (StaticObjectInstance& instance : entry.instances) releaseInstancePhysics(instance);
    m_physicsWorld = nullptr;
}

std::int32_t KRStaticObjectManager::addCollider(const std::vector<glm::vec3>& vertices, const std::string& name)
{
    if (!m_physicsWorld || vertices.size() < 3) return 0;
    const std::uint32_t body = m_physicsWorld->addStaticTriangles(vertices, kStaticObjectGroup, kColliderMask);
    if (body == KRPhysicsWorld::kInvalidBody) return 0;
    registerBody(body, -1, name);
    const std::int32_t id = m_nextColliderId++;
    m_colliders[id] = body;
    return id;
}

void KRStaticObjectManager::removeCollider(std::int32_t id)
{
    auto it = m_colliders.find(id);
    if (it == m_colliders.end()) return;
    if (m_physicsWorld) m_physicsWorld->removeBody(it->second);
    m_colliders.erase(it);
}

void KRStaticObjectManager::worldTriangles(const KRGLTFModel& model, const glm::mat4& matrix,
                                           std::vector<glm::vec3>& vertices, std::vector<std::uint32_t>& indices)
{
    for (const auto& mesh : model.getMeshes()) {
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (const Vertex& v : mesh->getVertices()) {
            const glm::vec4 p = matrix * glm::vec4(v.position, 1.0f);
            vertices.push_back(glm::vec3(p) / p.w);
        }
        for (std::uint32_t index : mesh->getIndices()) indices.push_back(base + index);
    }
}

void KRStaticObjectManager::forEachLayerSolid(
    std::int32_t layer,
    const std::function<void(const std::vector<glm::vec3>&, const std::vector<std::uint32_t>&)>& visit) const
{
    if (layer == 0 || !visit) return;
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    for (const StaticObjectEntry& entry : m_entries) {
        if (!entry.model) continue;
        for (const StaticObjectInstance& instance : entry.instances) {
            if (instance.layer != layer || !instance.config.collisionEnabled) continue;
            vertices.clear();
            indices.clear();
            worldTriangles(*entry.model, instance.modelMatrix, vertices, indices);
            if (!indices.empty()) visit(vertices, indices);
        }
    }
}
