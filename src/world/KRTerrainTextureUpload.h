// Makes the terrain's per-map textures: one description (2D or 2D array, sampled, anisotropy 1,
// no depth compare, every mip level allowed), one whole upload per layer, mips generated when
// the texture asks for the full chain.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <cstddef>
#include <memory>

class KRRhiDevice;
class KRRhiTexture;

struct KRTerrainTextureSpec {
    const char* label = "";
    KRRhiFormat format = KRRhiFormat::R8;
    int width = 1, height = 1;
    int layers = 1;                 // above 1, or arrayed: a 2D array
    bool arrayed = false;
    bool fullMipChain = false;      // linear between mips, mips generated after the upload
    bool linear = false;            // else nearest
    bool repeat = false;            // else clamp to edge
};

class KRTerrainTextureUpload {
public:
    static KRRhiTextureDesc describe(const KRTerrainTextureSpec& spec);
    // Creates the texture and uploads layer 0 from data (bytes long) when data is given.
    static std::unique_ptr<KRRhiTexture> create(KRRhiDevice& device, const KRTerrainTextureSpec& spec,
                                                const void* data, std::size_t bytes);
};
