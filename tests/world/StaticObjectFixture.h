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
        std::vector<float> flat;
        for (const glm::vec3& p : positions) flat.insert(flat.end(), {p.x, p.y, p.z});
        return write(writer, name, writer.indexedTriangles(flat, indices));
    }

    // The cube from -0.5 to 0.5 on every axis.
    std::string cube()
    {
        GltfWriter writer;
        return write(writer, "cube.gltf", writer.unitCube());
    }

    // The unit cube on a node that rises one unit over a second ("rise").
    std::string risingCube()
    {
        GltfWriter writer;
        tinygltf::Node node;
        node.mesh = writer.addMesh({writer.unitCube()});
        writer.setScene({writer.addNode(node)});
        writer.addAnimation("rise", 0, "translation", {0, 1}, {0, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3, "LINEAR");
        const std::filesystem::path path = folder / "rising.gltf";
        writer.write(path);
        return path.string();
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

private:
    std::string write(GltfWriter& writer, const std::string& name, const tinygltf::Primitive& primitive)
    {
        tinygltf::Node node;
        node.mesh = writer.addMesh({primitive});
        writer.setScene({writer.addNode(node)});
        const std::filesystem::path path = folder / name;
        writer.write(path);
        return path.string();
    }
};

} // namespace krtest
