// 1x1 textures that shaders read in place of a texture slot nobody bound (or whose texture is gone):
// one per kind of slot, colour ones reading (0, 0, 0, 0), depth ones 0.0. Kept for the device's life.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalFallbackTextures {
public:
    explicit KRMetalFallbackTextures(KRMetalDevice& owner) : m_owner(owner) {}

    // dimension and component are the slot's reflection values ("2D", "Cube", "3D"; "float", "int", "uint").
    const std::shared_ptr<KRMtlTexture>& standIn(const std::string& dimension, bool arrayed, bool depth, const std::string& component);
    void clear() { m_textures.clear(); }

    // "2D float", "Cube[] float", "2D depth float".
    static std::string key(const std::string& dimension, bool arrayed, bool depth, const std::string& component);

private:
    std::shared_ptr<KRMtlTexture> make(const std::string& key, const std::string& dimension, bool arrayed, bool depth,
                                       const std::string& component);
    void clearDepth(const std::shared_ptr<KRMtlTexture>& texture, int slices);

    KRMetalDevice& m_owner;
    std::map<std::string, std::shared_ptr<KRMtlTexture>> m_textures;
};
