// Legacy .car and .3df models read through the glTF loader: one unindexed, double-sided mesh with
// the legacy roughness on one node, its texture decoded, normalised to unit size on a device;
// extensions matched in any case and only as the last one; unreadable files fail with the reason.
#include "support/GltfWriter.h"
#include "support/Legacy3dfWriter.h"
#include "support/LegacyCarWriter.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include "render/core/KRPBRMaterial.h"
#include "world/KRGLTFModelLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

namespace {

void checkConverted(const KRGLTFModelData& model, const std::string& name)
{
    ASSERT_EQ(model.meshes.size(), 1u);
    ASSERT_EQ(model.nodes.size(), 1u);
    EXPECT_EQ(model.nodes[0].name, name);
    EXPECT_EQ(model.rootNodes, std::vector<int>{0});
    const KRGLTFMeshData& mesh = model.meshes[0];
    EXPECT_EQ(mesh.vertices.size() % 3, 0u);
    std::vector<std::uint32_t> unindexed(mesh.vertices.size());
    std::iota(unindexed.begin(), unindexed.end(), 0u);
    EXPECT_EQ(mesh.indices, unindexed);
    const KRGLTFMaterialData& material = *mesh.material;
    EXPECT_EQ(material.name, name);
    EXPECT_TRUE(material.doubleSided);
    EXPECT_FLOAT_EQ(material.roughnessFactor, 0.85f);
    EXPECT_FLOAT_EQ(material.metallicFactor, 0.0f);
    EXPECT_EQ(material.alphaMode, KRGLTFAlphaMode::Opaque);
    ASSERT_TRUE(material.baseColorTexture);
    EXPECT_EQ(material.baseColorTexture->width, 256);
    EXPECT_TRUE(material.baseColorTexture->srgb);
    EXPECT_TRUE(model.animations.empty());
}

TEST(GltfLegacyModels, CarAndPropFilesBecomeOneDoubleSidedTexturedMesh)
{
    krtest::TempDirectory folder;
    const struct {
        const char* file;
        std::string bytes;
        const char* name;
    } cases[] = {
        {"raptor.car", krtest::LegacyCarWriter::rigidBody().name("Raptor").texture(256).bytes(), "Raptor"},
        {"BOX.CAR", krtest::LegacyCarWriter::rigidBody().name("").texture(256).bytes(), "BOX"},
        {"tree.v2.3df", krtest::Legacy3dfWriter().box({0, 0, 0}, {2, 8, 2}, 0).texture(256).bytes(), "tree.v2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(folder / c.file, std::ios::binary) << c.bytes;
        KRGLTFLoader loader;
        const auto model = loader.load(folder / c.file, 1.0f);
        ASSERT_TRUE(model) << loader.getLastError();
        checkConverted(*model, c.name);
    }
}

TEST(GltfLegacyModels, OnADeviceAConvertedModelIsNormalisedToUnitSize)
{
    krtest::TempDirectory folder;
    std::ofstream(folder / "crate.3df", std::ios::binary)
        << krtest::Legacy3dfWriter().box({0, 0, 0}, {4, 2, 2}, 0).texture(256).bytes();
    krtest::RecordingDevice device;
    KRGLTFModelLoader loader(device);
    const auto model = loader.load(folder / "crate.3df");
    ASSERT_TRUE(model) << loader.getLastError();
    const glm::vec3 size = model->getBoundsMax() - model->getBoundsMin();
    EXPECT_FLOAT_EQ(std::max({size.x, size.y, size.z}), 1.0f);
    EXPECT_EQ(model->getBoundsMin() + model->getBoundsMax(), glm::vec3(0.0f));
    EXPECT_TRUE(model->getMeshes()[0]->getMaterial()->isDoubleSided());
}

TEST(GltfLegacyModels, UnreadableFilesFailWithTheirReasonAndOtherExtensionsAreGltf)
{
    krtest::TempDirectory folder;
    KRGLTFLoader loader;
    EXPECT_FALSE(loader.load(folder / "missing.car", 1.0f));
    EXPECT_EQ(loader.getLastError(), "cannot open " + (folder / "missing.car").string());

    std::ofstream(folder / "short.car", std::ios::binary) << "CAR";
    EXPECT_FALSE(loader.load(folder / "short.car", 1.0f));
    EXPECT_THAT(loader.getLastError(), testing::StartsWith("short.car: "));

    // ".car" inside the name is no extension: this is glTF text.
    krtest::GltfWriter writer;
    tinygltf::Node node;
    node.mesh = writer.addMesh({writer.triangle()});
    writer.setScene({writer.addNode(node)});
    ASSERT_TRUE(writer.write(folder / "model.car.json"));
    EXPECT_TRUE(loader.load(folder / "model.car.json", 1.0f)) << loader.getLastError();
    ASSERT_TRUE(writer.write(folder / "noextension"));
    EXPECT_TRUE(loader.load(folder / "noextension", 1.0f)) << loader.getLastError();
}

} // namespace
