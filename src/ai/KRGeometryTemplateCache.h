// One renderable template per creature model: building a mesh from a legacy model is slow, so
// every creature of a model draws with a clone sharing its template's vertex and index buffers.
// The spawn controller warms the cache for a hunt's species and clears it when torn down.
//
// An entry lives only as long as its model: it remembers the model it was built from, so a model
// loaded where a freed one lived is never given the freed model's mesh. Main thread only.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

class KRAnimation;
class KRGeometry;
class V2CarFile;

class KRGeometryTemplateCache {
public:
    // Builds the model's template from its first clip and warms its animation cache under
    // `modelKey`; computes the armour greys of `armorMap` first when it is named. Warming a model
    // twice builds one template.
    void prewarm(const std::shared_ptr<V2CarFile>& model, const std::string& modelKey, const std::string& armorMap);
    // The model's template, built from `startClip` on a miss (logged with the creature's name);
    // null without a model or a clip.
    std::shared_ptr<KRGeometry> templateFor(const std::shared_ptr<V2CarFile>& model,
                                            const std::shared_ptr<KRAnimation>& startClip, const std::string& creatureName);
    // Drops every template.
    void clear();
    // Templates of models still alive.
    std::size_t size() const;

private:
    struct Entry {
        std::weak_ptr<V2CarFile> model;
        std::shared_ptr<KRGeometry> geometry;
    };

    // The template of this very model; an entry left by a freed model at its address is dropped.
    std::shared_ptr<KRGeometry> find(const std::shared_ptr<V2CarFile>& model);
    static std::shared_ptr<KRGeometry> build(V2CarFile& model, const KRAnimation& clip);

    std::unordered_map<const V2CarFile*, Entry> m_entries;
};
