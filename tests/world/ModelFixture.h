// Small legacy models and clips for the model geometry tests: a strip of quads and a clip whose
// vertices move along x by one unit a frame.
#pragma once
#include "legacy/KRAnimation.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRGeometry.h"

#include <memory>
#include <string>
#include <vector>

namespace krtest {

// Legacy vertices of a row of `quads` unit squares in the x-y plane at z = `z`, two faces each.
struct LegacyMesh {
    std::vector<CarVertex> vertices;
    std::vector<CarFace> faces;

    static LegacyMesh strip(int quads, float z = 0.0f, std::uint16_t flags = 0)
    {
        LegacyMesh mesh;
        for (int i = 0; i <= quads; ++i) {
            mesh.vertices.push_back({float(i), 0.0f, z, 0, 0});
            mesh.vertices.push_back({float(i), 1.0f, z, 0, 0});
        }
        for (int i = 0; i < quads; ++i) {
            const int a = 2 * i, b = 2 * i + 2, c = 2 * i + 3, d = 2 * i + 1;
            for (const auto& corners : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
                CarFace face;
                for (int k = 0; k < 3; ++k) {
                    face.v[k] = corners[k];
                    face.tu[k] = static_cast<int>(mesh.vertices[corners[k]].x * 256 / (quads + 1));
                    face.tv[k] = static_cast<int>(mesh.vertices[corners[k]].y * 255);
                }
                face.flags = flags;
                mesh.faces.push_back(face);
            }
        }
        return mesh;
    }

    std::shared_ptr<KRGeometry> model(const std::string& shader = "dinosaur") const
    {
        const IndexedMeshLoader loader(vertices, faces, nullptr);
        auto model = std::make_shared<KRGeometry>(loader.getVertices(), loader.getIndices(), nullptr, shader);
        model->setShader(shader); // loading keeps isUIShader as it was; choosing the program sets it
        return model;
    }

    // Frame f holds each vertex moved by `step` x f along x (16-bit values are 8 x the position).
    std::shared_ptr<KRAnimation> clip(const std::string& name, int frames, int kps, float step) const
    {
        auto animation = std::make_shared<KRAnimation>(name, kps, frames, frames * 1000 / kps);
        std::vector<std::int16_t> data;
        for (int f = 0; f < frames; ++f) {
            for (const CarVertex& v : vertices) {
                data.push_back(static_cast<std::int16_t>((v.x + step * f) * 8));
                data.push_back(static_cast<std::int16_t>(v.y * 8));
                data.push_back(static_cast<std::int16_t>(v.z * 8));
            }
        }
        animation->setAnimationData(std::move(data), static_cast<int>(vertices.size()), faces, vertices);
        return animation;
    }
};

} // namespace krtest
