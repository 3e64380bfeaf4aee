// Meshes for the world-object model tests, built up from boxes and loose triangles in engine
// units as the mesh-building step takes them.
#pragma once
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRWorldModel.h"

#include <cstdint>
#include <vector>

namespace krtest {

// Double-sided opacity faces: foliage.
constexpr std::uint16_t kLeafFace = 0x0001 | 0x0004;

struct ShapeBuilder {
    std::vector<CarVertex> raw;
    std::vector<CarFace> faces;

    ShapeBuilder& vertex(glm::vec3 p, std::int16_t hide = 0)
    {
        raw.push_back({p.x, p.y, p.z, 0, hide});
        return *this;
    }
    ShapeBuilder& triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, std::uint16_t flags = 0, std::int16_t hide = 0)
    {
        CarFace face;
        for (int k = 0; k < 3; ++k) {
            face.v[k] = static_cast<std::int32_t>(raw.size()) + k;
        }
        face.flags = flags;
        faces.push_back(face);
        return vertex(a, hide).vertex(b, hide).vertex(c, hide);
    }
    ShapeBuilder& box(glm::vec3 low, glm::vec3 high, std::uint16_t flags = 0)
    {
        triangle({low.x, low.y, low.z}, {high.x, low.y, low.z}, {high.x, high.y, high.z}, flags);
        return triangle({low.x, low.y, high.z}, {low.x, high.y, low.z}, {high.x, high.y, low.z}, flags);
    }
    KRWorldModel::MeshSource source() const
    {
        KRWorldModel::MeshSource mesh;
        mesh.rawVertices = raw;
        mesh.faces = faces;
        const IndexedMeshLoader drawable(raw, faces, nullptr);
        mesh.vertices = drawable.getVertices();
        mesh.indices = drawable.getIndices();
        mesh.sprite.assign(KRWorldModel::kSpriteSide * KRWorldModel::kSpriteSide, 0);
        return mesh;
    }
};

} // namespace krtest
