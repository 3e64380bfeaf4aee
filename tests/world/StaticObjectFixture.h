// Static object managers for tests: glTF fixture models written to a temporary folder (a unit
// cube, loose triangles and quads) and configuration entries that place them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "config/ConfigStaticObject.h"
#include "render/core/KRPBRMaterial.h"
#include "support/GltfWriter.h"
#include "support/TempDirectory.h"
#include "world/KRStaticObjectManager.h"
#include "world/TerrainMapFixture.h"

namespace krtest {

class StaticObjectFixture {
public:
    StaticObjectFixture() { KRPBRMaterial::setShaderDevice(&terrain.device); }
    ~StaticObjectFixture()
    {
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    }
    StaticObjectFixture(const StaticObjectFixture&) = delete;
    StaticObjectFixture& operator=(const StaticObjectFixture&) = delete;

    // A model of one mesh; positions in model units (16 world units each at scale 1).
    std::string writeModel(const std::string& name, const std::vector<glm::vec3>& positions,
                           const std::vector<std::uint32_t>& indices)
    {
        GltfWriter writer;
        std::vector<float> flat, normals;
        for (const glm::vec3& p : positions) {
            flat.insert(flat.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
        }
        tinygltf::Primitive primitive;
        primitive.attributes["POSITION"] = writer.addFloats(flat, TINYGLTF_TYPE_VEC3);
        primitive.attributes["NORMAL"] = writer.addFloats(normals, TINYGLTF_TYPE_VEC3);
        primitive.indices = writer.addIndices(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Node node;
        node.mesh = writer.addMesh({primitive});
        writer.setScene({writer.addNode(node)});
        const std::filesystem::path path = folder / name;
        writer.write(path);
        return path.string();
    }

    // The cube from -0.5 to 0.5 on every axis, faces wound outward.
    std::string cube()
    {
        std::vector<glm::vec3> corners;
        for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
        return writeModel("cube.gltf", corners,
                          {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6,
                           1, 3, 5, 3, 7, 5});
    }

    static ConfigStaticObject place(const std::string& file, const glm::vec3& position,
                                    std::int32_t shape = ConfigStaticObject::Box, const std::string& material = "stone")
    {
        ConfigStaticObject object;
        object.file = file;
        object.position = position;
        object.collisionEnabled = true;
        object.collisionShape = shape;
        object.material = material;
        return object;
    }

    TerrainMapFixture terrain;
    TempDirectory folder;
    KRStaticObjectManager manager{terrain.device};
};

} // namespace krtest
