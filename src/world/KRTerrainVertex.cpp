#include "world/KRTerrainVertex.h"

#include <initializer_list>

namespace {

KRRhiVertexLayout terrainLayoutOf(int stride, std::initializer_list<KRRhiVertexAttribute> attributes)
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 1;
    layout.buffers[0].stride = stride;
    for (const KRRhiVertexAttribute& attribute : attributes) {
        layout.attributes[static_cast<std::size_t>(layout.attributeCount++)] = attribute;
    }
    return layout;
}

} // namespace

const KRRhiVertexLayout& terrainVertexLayout()
{
    static const KRRhiVertexLayout layout = terrainLayoutOf(
        sizeof(KRTerrainVertex), {{0, 0, 0, KRRhiVertexFormat::Float3},
                                  {1, 0, 12, KRRhiVertexFormat::Float3},
                                  {2, 0, 24, KRRhiVertexFormat::Float2},
                                  {3, 0, 32, KRRhiVertexFormat::UInt2}});
    return layout;
}

const KRRhiVertexLayout& terrainSlimVertexLayout()
{
    static const KRRhiVertexLayout layout = terrainLayoutOf(
        sizeof(KRTerrainSlimVertex), {{0, 0, 0, KRRhiVertexFormat::Float3}, {1, 0, 12, KRRhiVertexFormat::Float3}});
    return layout;
}
