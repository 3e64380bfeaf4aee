#include "legacy/KRCarPropMesh.h"

#include "support/Legacy3dfWriter.h"
#include "support/LegacyCarWriter.h"

#include <gtest/gtest.h>

using krtest::Legacy3dfWriter;
using krtest::LegacyCarWriter;

namespace {

bool parseCar(const std::string& bytes, KRCarPropMesh& mesh, std::string* error)
{
    return KRCarPropMesh::parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), mesh, error);
}

bool parse3df(const std::string& bytes, KRCarPropMesh& mesh, std::string* error)
{
    return KRCarPropMesh::parse3df(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), mesh, error);
}

// A pyramid: four base corners around the origin and an apex, owner 0.
template <typename Writer>
Writer& pyramid(Writer& writer)
{
    writer.vertex({-1, 0, -1}).vertex({1, 0, -1}).vertex({1, 0, 1}).vertex({-1, 0, 1}).vertex({0, 2, 0});
    return writer.face(0, 1, 4).face(1, 2, 4).face(2, 3, 4).face(3, 0, 4).face(0, 1, 2).face(0, 2, 3);
}

void setTexel(std::string& bytes, std::size_t textureOffset, int texel, std::uint16_t value)
{
    bytes[textureOffset + texel * 2] = static_cast<char>(value & 0xFF);
    bytes[textureOffset + texel * 2 + 1] = static_cast<char>(value >> 8);
}

} // namespace

TEST(KRCarPropMesh, ReadsACarAsOutwardFacingTriangles)
{
    LegacyCarWriter writer;
    writer.name("Crate");
    pyramid(writer).texture(256);
    krtest::LegacyFace textured;
    textured.a = 4, textured.b = 0, textured.c = 1;   // wound inward on purpose
    textured.u[0] = 0, textured.u[1] = 128, textured.u[2] = 256;
    textured.v[0] = 64, textured.v[1] = 32, textured.v[2] = 16;
    writer.face(textured);
    writer.animation("IDLE", 10, {std::vector<glm::vec3>(5, glm::vec3(0.0f))});
    KRCarPropMesh mesh;
    std::string error;
    ASSERT_TRUE(parseCar(writer.bytes(), mesh, &error)) << error;
    EXPECT_EQ(mesh.name, "Crate");
    ASSERT_EQ(mesh.positions.size(), 21u);
    ASSERT_EQ(mesh.normals.size(), 21u);
    ASSERT_EQ(mesh.uvs.size(), 21u);
    EXPECT_EQ(mesh.textureWidth, 256);
    EXPECT_EQ(mesh.textureHeight, 256);
    EXPECT_EQ(mesh.rgba.size(), 262144u);
    // Coordinates are doubled; a face's first corner stays first.
    EXPECT_EQ(mesh.positions[0], glm::vec3(-2, 0, -2));
    const glm::vec3 centroid(0.0f, 0.8f, 0.0f);   // the mean of the five doubled vertices
    for (std::size_t t = 0; t < mesh.positions.size(); t += 3) {
        const glm::vec3 centre = (mesh.positions[t] + mesh.positions[t + 1] + mesh.positions[t + 2]) / 3.0f;
        EXPECT_GT(glm::dot(centre - centroid, mesh.normals[t]), 0.0f) << t;
        EXPECT_NEAR(glm::length(mesh.normals[t]), 1.0f, 1e-5f);
        EXPECT_EQ(mesh.normals[t], mesh.normals[t + 2]);
        const glm::vec3 winding = glm::cross(mesh.positions[t + 1] - mesh.positions[t], mesh.positions[t + 2] - mesh.positions[t]);
        EXPECT_GT(glm::dot(winding, mesh.normals[t]), 0.0f) << t;
    }
    // The inward face had its second and third corners swapped, texture coordinates with them.
    EXPECT_EQ(mesh.positions[18], glm::vec3(0, 4, 0));
    EXPECT_EQ(mesh.positions[19], glm::vec3(2, 0, -2));
    EXPECT_EQ(mesh.uvs[18], glm::vec2(0.0f, 0.25f));
    EXPECT_EQ(mesh.uvs[19], glm::vec2(1.0f, 0.0625f));
    EXPECT_EQ(mesh.uvs[20], glm::vec2(0.5f, 0.125f));

    KRCarPropMesh moved = std::move(mesh);
    EXPECT_EQ(moved.positions.size(), 21u);
    EXPECT_TRUE(mesh.positions.empty() && mesh.rgba.empty() && mesh.name.empty());
    EXPECT_EQ(mesh.textureWidth, 0);
}

TEST(KRCarPropMesh, APropFileHasItsZAxisTurned)
{
    Legacy3dfWriter prop;
    pyramid(prop).bones(1024).texture(1);
    prop.vertex({3, 5, 7}).face(5, 5, 5);   // a degenerate face keeps an upward normal
    KRCarPropMesh mesh;
    std::string error;
    ASSERT_TRUE(parse3df(prop.bytes(), mesh, &error)) << error;
    EXPECT_EQ(mesh.name, "");
    ASSERT_EQ(mesh.positions.size(), 21u);
    EXPECT_EQ(mesh.positions[0], glm::vec3(-2, 0, 2));
    EXPECT_EQ(mesh.positions[18], glm::vec3(6, 10, -14));
    EXPECT_EQ(mesh.normals[18], glm::vec3(0, 1, 0));
}

TEST(KRCarPropMesh, BadFacesAreSkippedQuietly)
{
    LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 1, 0}).vertex({0, 0, 1}, 0, 1).texture(1);
    writer.face(0, 1, -1).face(0, 1, 4).face(0, 1, 3).face(0, 1, 2);
    KRCarPropMesh mesh;
    ASSERT_TRUE(parseCar(writer.bytes(), mesh, nullptr));
    EXPECT_EQ(mesh.positions.size(), 3u);
}

TEST(KRCarPropMesh, RefusesWhatItCannotRead)
{
    LegacyCarWriter hidden;
    hidden.vertex({0, 0, 0}, 0, 1).vertex({1, 0, 0}).vertex({0, 1, 0}).face(0, 1, 2).texture(1);
    LegacyCarWriter good;
    pyramid(good).texture(2);
    Legacy3dfWriter prop;
    pyramid(prop).texture(2);
    struct Case {
        const char* what;
        std::string bytes;
        bool prop;
        const char* error;
    };
    const std::string car = good.bytes();
    const Case cases[] = {
        {"51 bytes", car.substr(0, 51), false, "shorter than a .car header"},
        {"bare header", LegacyCarWriter().headerCount("vertices", 0).headerCount("faces", 0).bytes().substr(0, 52), false,
         "counts out of range"},
        {"negative faces", LegacyCarWriter(good).headerCount("faces", -1).bytes(), false, "counts out of range"},
        {"too many faces", LegacyCarWriter(good).headerCount("faces", 262145).bytes(), false, "counts out of range"},
        {"too many vertices", LegacyCarWriter(good).headerCount("vertices", 65537).bytes(), false, "counts out of range"},
        {"negative texture", LegacyCarWriter(good).headerCount("texture", -2).bytes(), false, "counts out of range"},
        {"huge texture", LegacyCarWriter(good).headerCount("texture", 0x7FFFFFFF).bytes(), false, "shorter than its own counts"},
        {"most faces", LegacyCarWriter(good).headerCount("faces", 262144).bytes(), false, "shorter than its own counts"},
        {"cut short", car.substr(0, car.size() - 1), false, "shorter than its own counts"},
        {"all hidden", hidden.bytes(), false, "no faces to draw"},
        {"15 bytes", prop.bytes().substr(0, 15), true, "shorter than a .3df header"},
        {"1025 bones", Legacy3dfWriter(prop).bones(1025).bytes(), true, "bone count out of range"},
        {"bones past the end", Legacy3dfWriter(prop).headerCount("bones", 3).bytes(), true, "shorter than its own counts"},
        {"huge unsigned bones", Legacy3dfWriter(prop).headerCount("bones", -1).bytes(), true, "bone count out of range"},
    };
    for (const Case& c : cases) {
        KRCarPropMesh mesh;
        mesh.positions.resize(3);
        mesh.rgba.resize(4);
        std::string error;
        const bool ok = c.prop ? parse3df(c.bytes, mesh, &error) : parseCar(c.bytes, mesh, &error);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(mesh.positions.empty() && mesh.normals.empty() && mesh.uvs.empty() && mesh.rgba.empty()) << c.what;
        EXPECT_EQ(mesh.textureWidth, 0) << c.what;
    }
    KRCarPropMesh mesh;
    EXPECT_FALSE(KRCarPropMesh::parse(nullptr, 100, mesh, nullptr));
    EXPECT_FALSE(parseCar(hidden.name("Kept").bytes(), mesh, nullptr));
    EXPECT_EQ(mesh.name, "Kept");
}

TEST(KRCarPropMesh, TextureRowsWidenToRgbaAndMissingRowsAreOpaqueBlack)
{
    struct Case {
        int rows;
        int filledRows;
    };
    const Case cases[] = {{0, 0}, {128, 128}, {256, 256}, {257, 256}};
    for (const Case& c : cases) {
        LegacyCarWriter writer;
        pyramid(writer).texture(c.rows, 0x7FFF);
        std::string bytes = writer.bytes();
        const std::size_t textureOffset = 52 + 6 * 64 + 5 * 16;
        if (c.rows > 0) {
            setTexel(bytes, textureOffset, 1, 0x8000);
            setTexel(bytes, textureOffset, 2, 0x0421);
            setTexel(bytes, textureOffset, 3, 0x7C00);
        }
        KRCarPropMesh mesh;
        ASSERT_TRUE(parseCar(bytes, mesh, nullptr)) << c.rows;
        ASSERT_EQ(mesh.rgba.size(), 262144u);
        auto texel = [&](int index) {
            return std::vector<int>(mesh.rgba.begin() + index * 4, mesh.rgba.begin() + index * 4 + 4);
        };
        for (int row : {0, 127, 128, 255}) {
            const std::vector<int> expected = row < c.filledRows ? std::vector<int>{255, 255, 255, 255} : std::vector<int>{0, 0, 0, 255};
            EXPECT_EQ(texel(row * 256 + 10), expected) << c.rows << " row " << row;
        }
        if (c.rows > 0) {
            EXPECT_EQ(texel(0), (std::vector<int>{255, 255, 255, 255}));
            EXPECT_EQ(texel(1), (std::vector<int>{0, 0, 0, 255}));
            EXPECT_EQ(texel(2), (std::vector<int>{8, 8, 8, 255}));
            EXPECT_EQ(texel(3), (std::vector<int>{255, 0, 0, 255}));
        }
    }
}
