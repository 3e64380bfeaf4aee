// Loop subdivision of legacy meshes (one or two levels, sharp edges kept as creases), and of
// animated meshes, whose new vertices move rigidly with the bone of the vertex they come from.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRCarSubdivision {
public:
    struct Face {
        std::int32_t v[3] = {};
        std::int32_t tu[3] = {};
        std::int32_t tv[3] = {};
        std::int32_t sourceFace = 0;   // the input face this one descends from
    };

    struct Mesh {
        std::vector<glm::vec3> positions;
        std::vector<std::int16_t> owners;
        std::vector<std::int16_t> hidden;
        std::vector<Face> faces;
    };

    struct Result : Mesh {
        std::vector<int> sourceVertex;   // per vertex: the input vertex it descends from
        int creaseEdges = 0;             // crease edges found on the input mesh
    };

    struct Options {
        int levels = 1;                  // above 2 counts as 2; below 1 means none
        float creaseDeg = 60.0f;
        std::map<int, int> welds;        // owner → the owner it is welded to
    };

    struct Clip {
        std::string name;
        int frameCount = 0;
        std::vector<std::int16_t> frames;   // frameCount × vertices × 3, 8 × the doubled position
    };

    struct AnimatedMesh : Mesh {
        std::vector<Clip> clips;
        std::vector<int> sourceFaces;       // per face after subdivision: its input face
    };

    static Result subdivide(const Mesh& mesh, const Options& options);
    // Subdivides the mesh and re-poses every clip in place; message gets the summary or the
    // reason of a refusal. False (mesh unchanged) for a bad face index or clips without a skeleton.
    static bool subdivideAnimated(AnimatedMesh& mesh, const Options& options, std::string* message);
    // One frame of 16-bit components for the new vertices.
    static void repose(const std::vector<glm::mat4>& boneMatrices, const std::vector<int>& vertexBones,
                       const std::vector<int>& sourceVertex, const std::vector<glm::vec3>& restPositions,
                       const std::vector<glm::vec3>& inputFramePositions, std::int16_t* out);
};
