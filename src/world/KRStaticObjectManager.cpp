#include "world/KRStaticObjectManager.h"

#include <algorithm>
#include <iostream>

#include <glm/gtc/matrix_transform.hpp>

#include "legacy/KRSimpleGeometry.h"
#include "legacy/assets/V2MapFile.h"
#include "physics/KRPhysicsWorld.h"
#include "world/KRGLTFModel.h"
#include "world/KRInteriorVisibility.h"
#include "world/KRLightGrid.h"

namespace {

constexpr float kTileLengthWithoutMap = 256.0f;
constexpr float kModelUnitsPerWorldUnit = 16.0f;
constexpr float kRadiansPerDegree = 0.017453292f;

void touch(std::vector<KRGLTFModel*>& touched, KRGLTFModel* model)
{
    if (std::find(touched.begin(), touched.end(), model) == touched.end()) touched.push_back(model);
}

bool isTouched(const std::vector<KRGLTFModel*>& touched, const KRGLTFModel* model)
{
    return std::find(touched.begin(), touched.end(), model) != touched.end();
}

} // namespace

KRStaticObjectManager::KRStaticObjectManager(KRRhiDevice& device) : m_device(device), m_loader(device) {}

KRStaticObjectManager::~KRStaticObjectManager()
{
    while (!m_colliders.empty()) removeCollider(m_colliders.begin()->first);
    unregisterPhysicsCollision();
}

void KRStaticObjectManager::initialize(V2MapFile* map, V2MapRscFile* rsc)
{
    m_map = map;
    m_rsc = rsc;
}

float KRStaticObjectManager::tileLength() const
{
    return m_map ? m_map->getTileLength() : kTileLengthWithoutMap;
}

std::shared_ptr<KRGLTFModel> KRStaticObjectManager::modelFor(const std::string& path)
{
    if (auto cached = m_modelCache.find(path); cached != m_modelCache.end()) return cached->second;
    std::shared_ptr<KRGLTFModel> model = m_loader.load(path, 1.0f);
    if (!model) {
        std::cout << "[StaticObjectManager] Failed to load: " << path << " - " << m_loader.getLastError() << "\n";
        return nullptr;
    }
    m_modelCache[path] = model;
    return model;
}

StaticObjectEntry& KRStaticObjectManager::entryFor(const std::shared_ptr<KRGLTFModel>& model)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const StaticObjectEntry& entry) { return entry.model == model; });
    if (it != m_entries.end()) return *it;
    m_entries.push_back(StaticObjectEntry{model, {}, 0});
    return m_entries.back();
}

void KRStaticObjectManager::adoptModel(const std::string& path, std::shared_ptr<KRGLTFModel> model)
{
    if (model) m_modelCache[path] = std::move(model);
}

void KRStaticObjectManager::forgetModel(const std::string& path)
{
    auto cached = m_modelCache.find(path);
    if (cached == m_modelCache.end()) return;
    const std::shared_ptr<KRGLTFModel> model = cached->second;
    m_modelCache.erase(cached);
    std::erase_if(m_entries, [&](const StaticObjectEntry& entry) { return entry.model == model && entry.instances.empty(); });
    m_neverShadowPaths.erase(path);
    m_bakeOnlyShadowPaths.erase(path);
    m_interiorCullDirty = true;
}

float KRStaticObjectManager::resolveYPosition(const ConfigStaticObject& config) const
{
    if (!m_map) return config.position.y;
    if (config.positionType == ConfigStaticObject::Water) {
        const int last = m_map->getWidth() - 1;
        const int x = std::clamp(static_cast<int>(std::clamp(config.position.x, -1e9f, 1e9f)), 0, last);
        const int z = std::clamp(static_cast<int>(std::clamp(config.position.z, -1e9f, 1e9f)), 0, last);
        return m_map->getWaterHeightAt(x, z) + config.heightOffset;
    }
    if (config.positionType == ConfigStaticObject::Ground) {
        const float l = tileLength();
        return m_map->getHeightAtWorldPosition({l * config.position.x, 0.0f, l * config.position.z}) + config.heightOffset;
    }
    return config.position.y;
}

glm::mat4 KRStaticObjectManager::buildModelMatrix(const ConfigStaticObject& config, float y) const
{
    const float l = tileLength();
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {l * config.position.x, y, l * config.position.z});
    if (config.rotation.y != 0.0f) m = glm::rotate(m, config.rotation.y * kRadiansPerDegree, {0.0f, 1.0f, 0.0f});
    if (config.rotation.x != 0.0f) m = glm::rotate(m, config.rotation.x * kRadiansPerDegree, {1.0f, 0.0f, 0.0f});
    if (config.rotation.z != 0.0f) m = glm::rotate(m, config.rotation.z * kRadiansPerDegree, {0.0f, 0.0f, 1.0f});
    return glm::scale(m, config.scale * kModelUnitsPerWorldUnit);
}

WorldAABB KRStaticObjectManager::computeWorldAABB(const glm::vec3& min, const glm::vec3& max, const glm::mat4& matrix)
{
    WorldAABB box{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(-std::numeric_limits<float>::max())};
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p = matrix * glm::vec4(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y,
                                               corner & 4 ? max.z : min.z, 1.0f);
        const glm::vec3 world = glm::vec3(p) / p.w;
        box.min = glm::min(box.min, world);
        box.max = glm::max(box.max, world);
    }
    return box;
}

StaticObjectInstance KRStaticObjectManager::makeInstance(const ConfigStaticObject& config,
                                                         const std::shared_ptr<KRGLTFModel>& model,
                                                         std::int32_t layer) const
{
    StaticObjectInstance instance;
    instance.config = config;
    instance.windInfluence = config.windInfluence;
    instance.layer = layer;
    instance.modelMatrix = buildModelMatrix(config, resolveYPosition(config));
    if (config.collisionEnabled)
        instance.worldBounds = computeWorldAABB(model->getBoundsMin(), model->getBoundsMax(), instance.modelMatrix);
    return instance;
}

void KRStaticObjectManager::reupload(StaticObjectEntry& entry)
{
    entry.model->clearInstances();
    for (const StaticObjectInstance& instance : entry.instances) entry.model->addInstance(instance.modelMatrix);
    entry.model->updateInstances();
}

void KRStaticObjectManager::updateInstanceBuffers()
{
    for (StaticObjectEntry& entry : m_entries) reupload(entry);
}

void KRStaticObjectManager::update(float seconds)
{
    for (StaticObjectEntry& entry : m_entries) entry.model->nodeTree().updateAnimation(seconds);
}

std::size_t KRStaticObjectManager::getTotalInstanceCount() const
{
    std::size_t total = 0;
    for (const StaticObjectEntry& entry : m_entries) total += entry.instances.size();
    return total;
}

void KRStaticObjectManager::applyAnimation(KRGLTFModel& model, const std::vector<const ConfigStaticObject*>& objects)
{
    for (const ConfigStaticObject* object : objects) {
        if (object->animation.empty()) continue;
        if (model.nodeTree().setAnimation(object->animation)) {
            std::cout << "[StaticObjectManager] Set animation '" << object->animation << "' for model: " << object->file
                      << "\n";
            return;
        }
        std::cout << "[StaticObjectManager] Animation '" << object->animation << "' not found in model: " << object->file
                  << "\n";
        const std::vector<std::string> names = model.nodeTree().getAnimationNames();
        if (names.empty()) continue;
        std::cout << "  Available animations: ";
        for (const std::string& name : names) std::cout << "'" << name << "' ";
        std::cout << "\n";
    }
}

void KRStaticObjectManager::placeConfigured(StaticObjectEntry& entry, const ConfigStaticObject& object)
{
    StaticObjectInstance instance = makeInstance(object, entry.model, 0);
    if (object.collisionEnabled) {
        const WorldAABB& b = instance.worldBounds;
        std::cout << "[StaticObjectManager] Collision AABB for " << object.file << ": world=(" << b.min.x << "," << b.min.y
                  << "," << b.min.z << ")->(" << b.max.x << "," << b.max.y << "," << b.max.z << ")\n";
    }
    const float l = tileLength();
    std::cout << "[StaticObjectManager] Instance at tile (" << object.position.x << ", " << object.position.z
              << ") -> world (" << l * object.position.x << ", " << instance.modelMatrix[3][1] << ", "
              << l * object.position.z << ")";
    if (object.collisionEnabled) std::cout << " [collision: " << object.material << "]";
    std::cout << "\n";
    entry.instances.push_back(std::move(instance));
}

void KRStaticObjectManager::loadFromConfig(const std::vector<ConfigStaticObject>& objects)
{
    m_boundsGridDirty = true;
    if (!m_map) {
        std::cout << "[StaticObjectManager] Cannot load objects - map not initialized\n";
        return;
    }
    if (objects.empty()) return;
    std::cout << "[StaticObjectManager] Loading " << objects.size() << " static object(s)...\n";
    std::map<std::string, std::vector<const ConfigStaticObject*>> byFile;
    for (const ConfigStaticObject& object : objects) byFile[object.file].push_back(&object);
    for (const auto& [file, group] : byFile) {
        const std::shared_ptr<KRGLTFModel> model = modelFor(file);
        if (!model) continue;
        StaticObjectEntry& entry = entryFor(model);
        applyAnimation(*model, group);
        for (const ConfigStaticObject* object : group) placeConfigured(entry, *object);
    }
    std::cout << "[StaticObjectManager] Loaded " << m_entries.size() << " unique model(s) with "
              << getTotalInstanceCount() << " total instance(s)\n";
    updateInstanceBuffers();
}

void KRStaticObjectManager::cullInteriorOf(StaticObjectInstance& instance, const KRGLTFModel& model) const
{
    instance.interiorCulled = true;
    instance.worldBounds = computeWorldAABB(model.getBoundsMin(), model.getBoundsMax(), instance.modelMatrix);
    instance.interiorKey =
        m_interiorVisibility ? m_interiorVisibility->keyFor(instance.worldBounds.min, instance.worldBounds.max) : 0;
}

std::int32_t KRStaticObjectManager::addLayer(const std::vector<ConfigStaticObject>& objects, StaticLayerCulling culling)
{
    const std::int32_t id = m_nextLayerId++;
    m_boundsGridDirty = true;
    m_interiorCullDirty = true;
    std::vector<KRGLTFModel*> touched;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::shared_ptr<KRGLTFModel> model = modelFor(objects[i].file);
        if (!model) continue;
        StaticObjectEntry& entry = entryFor(model);
        StaticObjectInstance instance = makeInstance(objects[i], model, id);
        instance.layerIndex = static_cast<std::uint32_t>(i);
        if (culling == StaticLayerCulling::Interior) {
            cullInteriorOf(instance, *model);
            ++entry.interiorCount;
        }
        entry.instances.push_back(std::move(instance));
        registerInstancePhysics(entry.instances.back(), *model, static_cast<std::int32_t>(entry.instances.size() - 1));
        touch(touched, model.get());
    }
    buildLayerBodies(id);
    reuploadTouched(touched);
    return id;
}

void KRStaticObjectManager::reuploadTouched(const std::vector<KRGLTFModel*>& touched)
{
    for (StaticObjectEntry& entry : m_entries)
        if (isTouched(touched, entry.model.get())) reupload(entry);
}

bool KRStaticObjectManager::findInLayer(std::int32_t layer, std::uint32_t layerIndex, std::size_t preferredEntry,
                                        std::size_t& entryIndex, std::size_t& instanceIndex) const
{
    auto findIn = [&](std::size_t e) {
        const std::vector<StaticObjectInstance>& instances = m_entries[e].instances;
        for (std::size_t i = 0; i < instances.size(); ++i)
            if (instances[i].layer == layer && instances[i].layerIndex == layerIndex) {
                entryIndex = e;
                instanceIndex = i;
                return true;
            }
        return false;
    };
    if (findIn(preferredEntry)) return true;
    for (std::size_t e = 0; e < m_entries.size(); ++e)
        if (e != preferredEntry && findIn(e)) return true;
    return false;
}

bool KRStaticObjectManager::replaceOne(std::int32_t layer, std::uint32_t layerIndex, const ConfigStaticObject& object,
                                       std::vector<KRGLTFModel*>& touched, bool& rebuildBodies)
{
    const std::shared_ptr<KRGLTFModel> model = modelFor(object.file);
    if (!model) return false;
    entryFor(model);
    const auto target = static_cast<std::size_t>(
        std::find_if(m_entries.begin(), m_entries.end(), [&](const StaticObjectEntry& e) { return e.model == model; }) -
        m_entries.begin());
    std::size_t oldEntry = 0, oldIndex = 0;
    if (!findInLayer(layer, layerIndex, target, oldEntry, oldIndex)) return false;

    StaticObjectInstance& old = m_entries[oldEntry].instances[oldIndex];
    StaticObjectInstance replacement = makeInstance(object, model, layer);
    replacement.layerIndex = old.layerIndex;
    if (old.interiorCulled) cullInteriorOf(replacement, *model);
    rebuildBodies = rebuildBodies || old.config.collisionEnabled || object.collisionEnabled;
    releaseInstancePhysics(old);

    StaticObjectEntry& e = m_entries[target];
    if (oldEntry == target) {
        old = std::move(replacement);
        registerInstancePhysics(old, *model, static_cast<std::int32_t>(oldIndex));
    } else {
        StaticObjectEntry& q = m_entries[oldEntry];
        if (old.interiorCulled) --q.interiorCount;
        q.instances.erase(q.instances.begin() + std::ptrdiff_t(oldIndex));
        if (replacement.interiorCulled) ++e.interiorCount;
        e.instances.push_back(std::move(replacement));
        registerInstancePhysics(e.instances.back(), *model, static_cast<std::int32_t>(e.instances.size() - 1));
        touch(touched, q.model.get());
    }
    touch(touched, e.model.get());
    return true;
}

std::int32_t KRStaticObjectManager::replaceInLayer(
    std::int32_t layer, const std::vector<std::pair<std::uint32_t, ConfigStaticObject>>& replacements)
{
    if (layer == 0 || replacements.empty()) return 0;
    std::int32_t replaced = 0;
    bool rebuildBodies = false;
    std::vector<KRGLTFModel*> touched;
    for (const auto& [layerIndex, object] : replacements)
        if (replaceOne(layer, layerIndex, object, touched, rebuildBodies)) ++replaced;
    if (replaced == 0) return 0;
    m_boundsGridDirty = true;
    m_interiorCullDirty = true;
    if (rebuildBodies) {
        releaseLayerBodies(layer);
        buildLayerBodies(layer);
    }
    reuploadTouched(touched);
    return replaced;
}

void KRStaticObjectManager::removeLayer(std::int32_t layer)
{
    if (layer == 0) return;
    m_boundsGridDirty = true;
    m_interiorCullDirty = true;
    releaseLayerBodies(layer);
    for (StaticObjectEntry& entry : m_entries) {
        const auto inLayer = [&](const StaticObjectInstance& instance) { return instance.layer == layer; };
        if (std::none_of(entry.instances.begin(), entry.instances.end(), inLayer)) continue;
        for (StaticObjectInstance& instance : entry.instances) {
            if (!inLayer(instance)) continue;
            if (instance.interiorCulled) --entry.interiorCount;
            releaseInstancePhysics(instance);
        }
        std::erase_if(entry.instances, inLayer);
        reupload(entry);
    }
}
