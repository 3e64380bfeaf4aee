#include "ai/KRGeometryTemplateCache.h"

#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <iostream>

namespace {

// Whether the weak reference points at exactly this living model (not one freed at its address).
bool entryRefersTo(const std::weak_ptr<V2CarFile>& entry, const std::shared_ptr<V2CarFile>& model)
{
    return !entry.owner_before(model) && !model.owner_before(entry) && !entry.expired();
}

} // namespace

std::shared_ptr<KRGeometry> KRGeometryTemplateCache::find(const std::shared_ptr<V2CarFile>& model)
{
    const auto entry = m_entries.find(model.get());
    if (entry == m_entries.end()) return nullptr;
    if (entryRefersTo(entry->second.model, model)) return entry->second.geometry;
    m_entries.erase(entry);
    return nullptr;
}

std::shared_ptr<KRGeometry> KRGeometryTemplateCache::build(V2CarFile& model, const KRAnimation& clip)
{
    const std::shared_ptr<const std::vector<float>> armour = model.meshArmor();
    const IndexedMeshLoader mesh(clip.originalVertices(), clip.faces(), armour.get());
    const std::shared_ptr<KRGeometry> own = model.getGeometry();
    return std::make_shared<KRGeometry>(mesh.getVertices(), mesh.getIndices(), own ? own->getTexture() : nullptr,
                                        "dinosaur");
}

void KRGeometryTemplateCache::prewarm(const std::shared_ptr<V2CarFile>& model, const std::string& modelKey,
                                      const std::string& armorMap)
{
    if (!model) return;
    if (!armorMap.empty()) model->armorGreys(armorMap);
    if (find(model)) return;
    const std::shared_ptr<KRAnimation> clip = model->getFirstAnimation().lock();
    if (!clip) return;
    m_entries[model.get()] = {model, build(*model, *clip)};
    std::cout << "[ClassicAI] Pre-warmed geometry template for " << static_cast<const void*>(model.get()) << " ("
              << clip->faces().size() << " faces)\n";
    KRGeometry::prewarmAnimationCache(
        model->getAnimationNames(), [&model](const std::string& name) { return model->getAnimationByName(name); },
        modelKey);
}

std::shared_ptr<KRGeometry> KRGeometryTemplateCache::templateFor(const std::shared_ptr<V2CarFile>& model,
                                                                 const std::shared_ptr<KRAnimation>& startClip,
                                                                 const std::string& creatureName)
{
    if (!model) return nullptr;
    if (std::shared_ptr<KRGeometry> cached = find(model)) return cached;
    if (!startClip) return nullptr;
    std::shared_ptr<KRGeometry> geometry = build(*model, *startClip);
    m_entries[model.get()] = {model, geometry};
    std::cout << "[ClassicAI] Cached geometry template for '" << creatureName << "' (" << startClip->faces().size()
              << " faces)\n";
    return geometry;
}

void KRGeometryTemplateCache::clear()
{
    m_entries.clear();
    std::cout << "[ClassicAI] Geometry template cache cleared\n";
}

std::size_t KRGeometryTemplateCache::size() const
{
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                                  [](const auto& entry) { return !entry.second.model.expired(); }));
}
