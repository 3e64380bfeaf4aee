// The simple instanced mesh on a recording device: its buffers and layouts, instance uploads,
// which texture each draw binds, the mesh layout's empty draw, and the set-up error.
#include "ScopedTextureDevice.h"
#include "legacy/KRSimpleGeometry.h"
#include "rhi/ShaderProgram.h"
#include "support/ScopedValue.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

// Six 72-byte records of a unit quad: position, then texture coordinates.
std::vector<std::uint8_t> quadBytes()
{
    const float corners[6][5] = {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 0, 0, 1, 1},
                                 {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    std::vector<std::uint8_t> bytes(6 * KRSimpleGeometry::kVertexStride, 0);
    for (int i = 0; i < 6; ++i) {
        std::memcpy(bytes.data() + i * KRSimpleGeometry::kVertexStride, corners[i], sizeof corners[i]);
    }
    return bytes;
}

struct SimpleGeometryFixture : testing::Test {
    krtest::ScopedTextureDevice textures;
    krtest::RecordingDevice& device = textures.device;

    krtest::ScopedValue<KRRhiDevice*> simpleDevice{KRSimpleGeometry::s_shaderDevice, &device};

    std::unique_ptr<KRSimpleGeometry> quad()
    {
        const std::vector<std::uint16_t> red(4, 0xFC00);
        return std::make_unique<KRSimpleGeometry>(quadBytes(), std::make_unique<KRTexture>(red, 4, 2, 2, false, true, 1));
    }
    krtest::RecordingProgram& programOf(const KRSimpleGeometry& mesh)
    {
        return static_cast<krtest::RecordingProgram&>(*mesh.getShader()->program);
    }
    const krtest::BufferRecord& buffer(std::string_view label) const
    {
        for (const auto& record : device.buffers) {
            if (record->label == label) {
                return *record;
            }
        }
        throw std::runtime_error("no buffer " + std::string(label));
    }
};

TEST_F(SimpleGeometryFixture, BuildsItsBuffersAndProgramFromTheConfiguredFolder)
{
    KRSimpleGeometry::setShaderFolder("runtime/shaders");
    const auto mesh = quad();
    KRSimpleGeometry::setShaderFolder("shaders");
    EXPECT_EQ(mesh->vertexCount(), 6);
    EXPECT_EQ(buffer("SimpleGeometry vertices").bytes.size(), 6u * 72);
    const std::vector<std::uint8_t>& constants = buffer("SimpleGeometry mesh constants").bytes;
    ASSERT_EQ(constants.size(), 28u);
    float values[7];
    std::memcpy(values, constants.data(), sizeof values);
    EXPECT_EQ(std::vector<float>(values, values + 7), (std::vector<float>{0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(programOf(*mesh).desc.vertex, "runtime/shaders/simple_geo.vs");
    EXPECT_EQ(programOf(*mesh).desc.fragment, "runtime/shaders/simple_geo.fs");
}

TEST_F(SimpleGeometryFixture, ThreeMatricesUpload192Bytes)
{
    const auto mesh = quad();
    mesh->UpdateInstances({glm::mat4(1.0f), glm::mat4(2.0f), glm::mat4(3.0f)});
    EXPECT_EQ(mesh->instanceCount(), 3);
    EXPECT_EQ(buffer("SimpleGeometry instances").bytes.size(), 192u);
    mesh->DrawInstances();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].vertexCount, 6);
    EXPECT_EQ(device.draws[0].instanceCount, 3);
    EXPECT_EQ(device.draws[0].pipeline.layout.attributeCount, 7);
}

TEST_F(SimpleGeometryFixture, AnImpostorReplacesTheTextureOnlyInInstancedDraws)
{
    const auto mesh = quad();
    KRRhiTextureDesc desc;
    desc.width = desc.height = 4;
    mesh->setImpostorTexture(device.createTexture(desc, "Impostor"), false);
    KRRhiTexture* impostor = mesh->getImpostorTexture();
    mesh->Draw();
    EXPECT_EQ(programOf(*mesh).boundTexture("basic_texture"), mesh->getTexture()->albedo());
    mesh->DrawInstances();
    EXPECT_EQ(programOf(*mesh).boundTexture("basic_texture"), impostor);
    EXPECT_FALSE(mesh->impostorIsBGR());
    EXPECT_EQ(device.draws[0].instanceCount, 1);   // Draw: one copy
    EXPECT_EQ(device.draws[1].instanceCount, 0);   // DrawInstances always draws, even with none
}

TEST_F(SimpleGeometryFixture, TheMeshLayoutDrawsOnlyWithInstances)
{
    const auto mesh = quad();
    ShaderProgram other(device, "shaders/basic_shader.vs", "shaders/basic_shader.fs", "", "");
    mesh->DrawInstancesMeshLayout(other);
    EXPECT_TRUE(device.draws.empty());
    mesh->UpdateInstances({glm::mat4(1.0f)});
    mesh->DrawInstancesMeshLayout(other);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].pipeline.program, other.program.get());
    EXPECT_EQ(device.draws[0].vertexBuffers.size(), 3u);
    EXPECT_EQ(device.draws[0].pipeline.layout.buffers[2].step, KRRhiConstant);
}

TEST(SimpleGeometryWithoutDevice, RefusesToLoadWithTheSetUpMessage)
{
    const krtest::ScopedValue<KRRhiDevice*> withoutDevice(KRSimpleGeometry::s_shaderDevice, nullptr);
    try {
        KRSimpleGeometry mesh(quadBytes(), nullptr);
        FAIL() << "made without a device";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "KRSimpleGeometry::setShaderDevice was not called before a model loaded");
    }
}

} // namespace
