#include "legacy/KRCarSubdivision.h"

#include "support/ArticulatedModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

using krtest::ArticulatedModel;

namespace {

KRCarSubdivision::Face face(int a, int b, int c)
{
    KRCarSubdivision::Face f;
    f.v[0] = a;
    f.v[1] = b;
    f.v[2] = c;
    return f;
}

KRCarSubdivision::Mesh meshOf(std::vector<glm::vec3> positions, std::vector<KRCarSubdivision::Face> faces)
{
    KRCarSubdivision::Mesh mesh;
    mesh.owners.assign(positions.size(), 0);
    mesh.hidden.assign(positions.size(), 0);
    mesh.positions = std::move(positions);
    mesh.faces = std::move(faces);
    return mesh;
}

KRCarSubdivision::Mesh triangle()
{
    return meshOf({{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, {face(0, 1, 2)});
}

// A closed tetrahedron, every face wound outward.
KRCarSubdivision::Mesh tetrahedron()
{
    return meshOf({{0, 0, 0}, {8, 0, 0}, {0, 8, 0}, {0, 0, 8}}, {face(0, 2, 1), face(0, 1, 3), face(0, 3, 2), face(1, 2, 3)});
}

// Two coplanar triangles sharing a diagonal: four boundary edges.
KRCarSubdivision::Mesh square()
{
    return meshOf({{0, 0, 0}, {8, 0, 0}, {8, 0, 8}, {0, 0, 8}}, {face(0, 1, 2), face(0, 2, 3)});
}

} // namespace

TEST(KRCarSubdivision, CountsOfVerticesFacesAndCreases)
{
    struct Case {
        const char* what;
        KRCarSubdivision::Mesh mesh;
        int levels;
        float creaseDeg;
        std::size_t vertices, faces;
        int creases;
    };
    const Case cases[] = {
        {"triangle, no level", triangle(), 0, 60, 3, 1, 0},
        {"triangle, negative level", triangle(), -2, 60, 3, 1, 0},
        {"triangle, one level", triangle(), 1, 60, 6, 4, 3},
        {"triangle, two levels", triangle(), 2, 60, 15, 16, 3},
        {"triangle, five levels count as two", triangle(), 5, 60, 15, 16, 3},
        {"tetrahedron, smooth", tetrahedron(), 1, 180, 10, 16, 0},
        {"tetrahedron, two levels", tetrahedron(), 2, 180, 34, 64, 0},
        {"tetrahedron, every edge sharp", tetrahedron(), 1, 0, 10, 16, 6},
        {"tetrahedron, 60 degrees", tetrahedron(), 1, 60, 10, 16, 6},
        {"square", square(), 1, 60, 9, 8, 4},
        {"square, two levels", square(), 2, 60, 25, 32, 4},
    };
    for (const Case& c : cases) {
        const auto result = KRCarSubdivision::subdivide(c.mesh, {c.levels, c.creaseDeg, {}});
        EXPECT_EQ(result.positions.size(), c.vertices) << c.what;
        EXPECT_EQ(result.owners.size(), c.vertices) << c.what;
        EXPECT_EQ(result.hidden.size(), c.vertices) << c.what;
        EXPECT_EQ(result.sourceVertex.size(), c.vertices) << c.what;
        EXPECT_EQ(result.faces.size(), c.faces) << c.what;
        EXPECT_EQ(result.creaseEdges, c.creases) << c.what;
        for (int source : result.sourceVertex) {
            EXPECT_TRUE(source >= 0 && source < static_cast<int>(c.mesh.positions.size())) << c.what;
        }
    }
}

TEST(KRCarSubdivision, SmoothVerticesUseLoopWeights)
{
    const KRCarSubdivision::Mesh mesh = tetrahedron();
    const auto result = KRCarSubdivision::subdivide(mesh, {1, 180.0f, {}});
    // Three neighbours each: 7/16 of itself and 3/16 of each neighbour.
    const glm::vec3 expected = 7.0f / 16.0f * mesh.positions[0] + 3.0f / 16.0f * (mesh.positions[1] + mesh.positions[2] + mesh.positions[3]);
    EXPECT_LT(glm::distance(result.positions[0], expected), 1e-5f);
    // Edge keys in ascending order: (0,1) is the first new vertex; its faces' third vertices are 2 and 3.
    const glm::vec3 edge = 0.375f * (mesh.positions[0] + mesh.positions[1]) + 0.125f * (mesh.positions[2] + mesh.positions[3]);
    EXPECT_LT(glm::distance(result.positions[4], edge), 1e-5f);
    // With every edge sharp, a corner has three crease neighbours and stays put; edges split at their midpoints.
    const auto sharp = KRCarSubdivision::subdivide(mesh, {1, 0.0f, {}});
    EXPECT_EQ(sharp.positions[0], mesh.positions[0]);
    EXPECT_EQ(sharp.positions[4], glm::vec3(4, 0, 0));
    EXPECT_EQ(sharp.faces[4].sourceFace, 1);
    EXPECT_EQ(sharp.faces[15].sourceFace, 3);
}

TEST(KRCarSubdivision, EdgeTexelsMeetHalfwayRoundingUp)
{
    struct Case {
        std::int32_t a, b, middle;
    };
    const Case cases[] = {
        {0, 3, 2},
        {0, 1, 1},
        {5, 5, 5},
        {-3, 0, -1},   // integer division cuts toward zero
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN + 1},
    };
    for (const Case& c : cases) {
        KRCarSubdivision::Mesh mesh = triangle();
        mesh.faces[0].tu[0] = c.a, mesh.faces[0].tu[1] = c.b;
        mesh.faces[0].tv[0] = c.b, mesh.faces[0].tv[1] = c.a;
        const auto result = KRCarSubdivision::subdivide(mesh, {1, 60.0f, {}});
        // The first child face is (A, AB, CA): its second corner is the midpoint of edge A-B.
        EXPECT_EQ(result.faces[0].tu[1], c.middle) << c.a << " " << c.b;
        EXPECT_EQ(result.faces[0].tv[1], c.middle) << c.a << " " << c.b;
    }
}

TEST(KRCarSubdivision, ReposingRoundsHalvesAwayAndClampsTo16Bits)
{
    const std::vector<glm::mat4> bones = {glm::translate(glm::mat4(1.0f), glm::vec3(5000, -5000, 0.03125f)),
                                          glm::translate(glm::mat4(1.0f), glm::vec3(0.0625f, -0.0625f, 0))};
    const std::vector<int> boneOfInput = {0, 1, -1, -1};
    const std::vector<int> sourceVertex = {0, 1, 2, 2, 3};
    const std::vector<glm::vec3> rest = {{0, 0, 0}, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {0, 0, 0}};
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<glm::vec3> inputFrame = {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {std::nanf(""), inf, -inf}};
    std::int16_t out[15] = {};
    KRCarSubdivision::repose(bones, boneOfInput, sourceVertex, rest, inputFrame, out);
    const std::vector<std::int16_t> expected = {
        32767, -32768, 0,        // clamped; 0.25 rounds to 0
        1, -1, 0,                // 0.5 rounds away from zero
        8, 16, 24, 8, 16, 24,    // no bone: the input vertex's own position
        0, 32767, -32768,        // a broken position: not a number is 0, infinities clamp
    };
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 15), expected);
}

TEST(KRCarSubdivision, AnimatedMeshesAreReposedByTheirBones)
{
    ArticulatedModel::Shape shape;
    shape.limbs = 2;
    shape.segmentsPerLimb = 2;
    shape.frames = 12;
    ArticulatedModel model = ArticulatedModel::build(shape);
    // Owner 7: a small flap on the first segment of the first limb, welded to it.
    const int flap = static_cast<int>(model.bind.size());
    const glm::vec3 hip = model.joints[1];
    for (const glm::vec3 offset : {glm::vec3(2, -1, 0), glm::vec3(2, -3, 0), glm::vec3(3, -2, 0)}) {
        model.bind.push_back(hip + offset);
        model.owners.push_back(7);
    }
    model.triangles.insert(model.triangles.end(), {std::uint32_t(flap), std::uint32_t(flap + 1), std::uint32_t(flap + 2)});
    for (std::size_t f = 0; f < model.frames.size(); ++f) {
        for (int i = 0; i < 3; ++i) {
            model.frames[f].push_back(glm::vec3(model.transforms[f][1] * glm::vec4(model.bind[flap + i], 1.0f)));
        }
    }
    KRCarSubdivision::AnimatedMesh mesh;
    for (std::size_t v = 0; v < model.bind.size(); ++v) {
        mesh.positions.push_back(model.bind[v] * 0.5f);
        mesh.owners.push_back(model.owners[v]);
        mesh.hidden.push_back(0);
    }
    for (std::size_t t = 0; t < model.triangles.size(); t += 3) {
        mesh.faces.push_back(face(int(model.triangles[t]), int(model.triangles[t + 1]), int(model.triangles[t + 2])));
    }
    KRCarSubdivision::Clip clip{"WALK", static_cast<int>(model.frames.size()), {}};
    for (const auto& frame : model.frames) {
        for (const glm::vec3& p : frame) {
            for (int axis = 0; axis < 3; ++axis) {
                clip.frames.push_back(static_cast<std::int16_t>(std::lround(8.0f * p[axis])));
            }
        }
    }
    mesh.clips = {clip};
    const std::size_t facesBefore = mesh.faces.size();
    const std::size_t verticesBefore = mesh.positions.size();
    std::string message;
    KRCarSubdivision::Options options{1, 60.0f, {{7, 1}}};
    ASSERT_TRUE(KRCarSubdivision::subdivideAnimated(mesh, options, &message));
    EXPECT_THAT(message, testing::MatchesRegex("subdivided 1x: " + std::to_string(verticesBefore) + " -> " +
                                               std::to_string(mesh.positions.size()) + " vertices, " + std::to_string(facesBefore) +
                                               " -> " + std::to_string(4 * facesBefore) +
                                               " faces, [0-9]+ crease edges, 1 clips re-posed, [0-9]+\\.[0-9] ms"));
    ASSERT_EQ(mesh.faces.size(), 4 * facesBefore);
    ASSERT_EQ(mesh.sourceFaces.size(), mesh.faces.size());
    EXPECT_EQ(mesh.sourceFaces.back(), static_cast<int>(facesBefore) - 1);
    EXPECT_EQ(std::count(mesh.owners.begin(), mesh.owners.end(), 7), 0);
    ASSERT_EQ(mesh.clips.size(), 1u);
    ASSERT_EQ(mesh.clips[0].frames.size(), model.frames.size() * mesh.positions.size() * 3);
    // Every vertex moves rigidly with the owner it descends from (the flap with owner 1).
    for (std::size_t f = 0; f < model.frames.size(); ++f) {
        for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
            const std::int16_t* stored = &mesh.clips[0].frames[(f * mesh.positions.size() + v) * 3];
            const glm::vec3 posed = glm::vec3(stored[0], stored[1], stored[2]) / 8.0f;
            const glm::vec3 expected(model.transforms[f][mesh.owners[v]] * glm::vec4(2.0f * mesh.positions[v], 1.0f));
            ASSERT_LT(glm::distance(posed, expected), 0.3f) << "frame " << f << " vertex " << v;
        }
    }
}
