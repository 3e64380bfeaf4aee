#include "legacy/KRCarSubdivision.h"

#include "legacy/KRAnimation.h"
#include "legacy/KRCarSkeleton.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include <glm/geometric.hpp>

namespace {

using EdgeKey = std::pair<int, int>;

struct EdgeInfo {
    std::vector<int> faces;
    std::vector<int> opposite;   // the third vertex of each face
    int midpoint = -1;
};

EdgeKey keyOf(int a, int b)
{
    return {std::min(a, b), std::max(a, b)};
}

// The texel coordinate halfway along an edge, (a + b + 1) ÷ 2 as integers, without overflowing
// on far-off coordinates.
std::int32_t texelMidpoint(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((std::int64_t{a} + b + 1) / 2);
}

glm::vec3 faceNormal(const std::vector<glm::vec3>& p, const KRCarSubdivision::Face& f)
{
    const glm::vec3 n = glm::cross(p[f.v[1]] - p[f.v[0]], p[f.v[2]] - p[f.v[0]]);
    const float length = glm::length(n);
    return length <= 1e-9f ? glm::vec3(0.0f) : n / length;
}

// One level of Loop subdivision; creases carries the crease edges in and the next level's out.
void subdivideOnce(KRCarSubdivision::Result& mesh, std::set<EdgeKey>& creases, bool firstLevel, float creaseDeg)
{
    std::map<EdgeKey, EdgeInfo> edges;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& v = mesh.faces[f].v;
        for (int e = 0; e < 3; ++e) {
            EdgeInfo& info = edges[keyOf(v[e], v[(e + 1) % 3])];
            info.faces.push_back(static_cast<int>(f));
            info.opposite.push_back(v[(e + 2) % 3]);
        }
    }
    if (firstLevel) {
        creases.clear();
        const float limit = std::cos(creaseDeg * 3.14159265358979f / 180.0f);
        for (const auto& [key, info] : edges) {
            if (info.faces.size() != 2 ||
                glm::dot(faceNormal(mesh.positions, mesh.faces[info.faces[0]]), faceNormal(mesh.positions, mesh.faces[info.faces[1]])) < limit) {
                creases.insert(key);
            }
        }
        mesh.creaseEdges = static_cast<int>(creases.size());
    } else {
        for (const auto& [key, info] : edges) {
            if (info.faces.size() != 2) {
                creases.insert(key);
            }
        }
    }
    const std::size_t oldCount = mesh.positions.size();
    std::vector<std::set<int>> neighbours(oldCount), creaseNeighbours(oldCount);
    for (const auto& [key, info] : edges) {
        neighbours[key.first].insert(key.second);
        neighbours[key.second].insert(key.first);
        if (creases.count(key)) {
            creaseNeighbours[key.first].insert(key.second);
            creaseNeighbours[key.second].insert(key.first);
        }
    }
    const std::vector<glm::vec3> old = mesh.positions;
    for (std::size_t v = 0; v < oldCount; ++v) {
        if (creaseNeighbours[v].size() > 2) {
            continue;
        }
        if (creaseNeighbours[v].size() == 2) {
            glm::vec3 sum(0.0f);
            for (int n : creaseNeighbours[v]) {
                sum += old[n];
            }
            mesh.positions[v] = 0.75f * old[v] + 0.125f * sum;
            continue;
        }
        const std::size_t n = neighbours[v].size();
        if (n == 0) {
            continue;
        }
        const float beta = n == 3 ? 3.0f / 16.0f : 3.0f / (8.0f * static_cast<float>(n));
        glm::vec3 sum(0.0f);
        for (int neighbour : neighbours[v]) {
            sum += old[neighbour];
        }
        mesh.positions[v] = (1.0f - static_cast<float>(n) * beta) * old[v] + beta * sum;
    }
    for (auto& [key, info] : edges) {
        info.midpoint = static_cast<int>(mesh.positions.size());
        const bool sharp = creases.count(key) || info.faces.size() != 2;
        mesh.positions.push_back(sharp ? (old[key.first] + old[key.second]) * 0.5f
                                       : 0.375f * (old[key.first] + old[key.second]) + 0.125f * (old[info.opposite[0]] + old[info.opposite[1]]));
        mesh.owners.push_back(mesh.owners[key.first]);
        mesh.hidden.push_back((mesh.hidden[key.first] && mesh.hidden[key.second]) ? 1 : 0);
        mesh.sourceVertex.push_back(mesh.sourceVertex[key.first]);
    }
    std::set<EdgeKey> nextCreases;
    std::vector<KRCarSubdivision::Face> faces;
    faces.reserve(mesh.faces.size() * 4);
    for (const KRCarSubdivision::Face& face : mesh.faces) {
        int mid[3];
        std::int32_t mu[3], mv[3];
        for (int e = 0; e < 3; ++e) {
            const int a = face.v[e], b = face.v[(e + 1) % 3];
            mid[e] = edges[keyOf(a, b)].midpoint;
            mu[e] = texelMidpoint(face.tu[e], face.tu[(e + 1) % 3]);
            mv[e] = texelMidpoint(face.tv[e], face.tv[(e + 1) % 3]);
            if (creases.count(keyOf(a, b))) {
                nextCreases.insert(keyOf(a, mid[e]));
                nextCreases.insert(keyOf(mid[e], b));
            }
        }
        auto make = [&](int a, std::int32_t au, std::int32_t av, int b, std::int32_t bu, std::int32_t bv, int c, std::int32_t cu, std::int32_t cv) {
            KRCarSubdivision::Face f;
            f.v[0] = a; f.v[1] = b; f.v[2] = c;
            f.tu[0] = au; f.tu[1] = bu; f.tu[2] = cu;
            f.tv[0] = av; f.tv[1] = bv; f.tv[2] = cv;
            f.sourceFace = face.sourceFace;
            faces.push_back(f);
        };
        // mid[0] on A-B, mid[1] on B-C, mid[2] on C-A.
        make(face.v[0], face.tu[0], face.tv[0], mid[0], mu[0], mv[0], mid[2], mu[2], mv[2]);
        make(mid[0], mu[0], mv[0], face.v[1], face.tu[1], face.tv[1], mid[1], mu[1], mv[1]);
        make(mid[2], mu[2], mv[2], mid[1], mu[1], mv[1], face.v[2], face.tu[2], face.tv[2]);
        make(mid[0], mu[0], mv[0], mid[1], mu[1], mv[1], mid[2], mu[2], mv[2]);
    }
    mesh.faces = std::move(faces);
    creases = std::move(nextCreases);
}

} // namespace

KRCarSubdivision::Result KRCarSubdivision::subdivide(const Mesh& mesh, const Options& options)
{
    Result result;
    static_cast<Mesh&>(result) = mesh;
    result.sourceVertex.resize(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        result.sourceVertex[i] = static_cast<int>(i);
    }
    for (std::size_t f = 0; f < result.faces.size(); ++f) {
        result.faces[f].sourceFace = static_cast<std::int32_t>(f);
    }
    const int levels = std::min(options.levels, 2);
    std::set<EdgeKey> creases;
    for (int level = 0; level < levels; ++level) {
        subdivideOnce(result, creases, level == 0, options.creaseDeg);
    }
    return result;
}

void KRCarSubdivision::repose(const std::vector<glm::mat4>& boneMatrices, const std::vector<int>& vertexBones,
                              const std::vector<int>& sourceVertex, const std::vector<glm::vec3>& restPositions,
                              const std::vector<glm::vec3>& inputFramePositions, std::int16_t* out)
{
    for (std::size_t i = 0; i < sourceVertex.size(); ++i) {
        const int s = sourceVertex[i];
        const int bone = vertexBones[s];
        const glm::vec3 p = bone < 0 ? inputFramePositions[s] : glm::vec3(boneMatrices[bone] * glm::vec4(2.0f * restPositions[i], 1.0f));
        out[i * 3] = KRAnimation::frameComponent(p.x);
        out[i * 3 + 1] = KRAnimation::frameComponent(p.y);
        out[i * 3 + 2] = KRAnimation::frameComponent(p.z);
    }
}

bool KRCarSubdivision::subdivideAnimated(AnimatedMesh& mesh, const Options& options, std::string* message)
{
    const auto start = std::chrono::steady_clock::now();
    const int vertexCount = static_cast<int>(mesh.positions.size());
    for (const Face& face : mesh.faces) {
        for (std::int32_t v : face.v) {
            if (v < 0 || v >= vertexCount) {
                return false;
            }
        }
    }
    auto holdsAllFrames = [vertexCount](const Clip& clip) {
        return clip.frames.size() >= static_cast<std::size_t>(std::max(clip.frameCount, 0)) * vertexCount * 3;
    };
    auto clipSource = [vertexCount](const Clip& clip) {
        KRCarSkeleton::ClipSource source;
        source.name = clip.name;
        source.frameCount = clip.frameCount;
        const Clip* data = &clip;
        source.vertexAt = [data, vertexCount](int frame, int vertex) {
            const std::size_t i = (static_cast<std::size_t>(frame) * vertexCount + vertex) * 3;
            return glm::vec3(data->frames[i], data->frames[i + 1], data->frames[i + 2]) / 8.0f;
        };
        return source;
    };
    std::vector<KRCarSkeleton::ClipSource> sources;
    for (const Clip& clip : mesh.clips) {
        if (holdsAllFrames(clip)) {
            sources.push_back(clipSource(clip));
        }
    }
    std::unique_ptr<KRCarSkeleton> skeleton;
    if (!mesh.clips.empty()) {
        std::vector<glm::vec3> doubled(mesh.positions.size());
        std::transform(mesh.positions.begin(), mesh.positions.end(), doubled.begin(), [](glm::vec3 p) { return 2.0f * p; });
        std::vector<std::uint32_t> indices;
        for (const Face& face : mesh.faces) {
            indices.insert(indices.end(), {std::uint32_t(face.v[0]), std::uint32_t(face.v[1]), std::uint32_t(face.v[2])});
        }
        KRCarSkeleton::BuildInput input;
        input.vertexCount = vertexCount;
        input.positions = doubled.data();
        input.owners = mesh.owners.data();
        input.indices = indices.data();
        input.triangleCount = static_cast<int>(mesh.faces.size());
        input.clips = sources.data();
        input.clipCount = static_cast<int>(sources.size());
        input.maxFrames = 160;
        skeleton = KRCarSkeleton::build(input);
        if (!skeleton) {
            if (message != nullptr) {
                *message = "no skeleton to re-pose the clips by; not subdivided";
            }
            return false;
        }
    }
    const std::size_t facesBefore = mesh.faces.size();
    Result result = subdivide(mesh, options);
    std::vector<Clip> clips;
    if (skeleton) {
        std::vector<int> vertexBones(static_cast<std::size_t>(vertexCount));
        for (int v = 0; v < vertexCount; ++v) {
            vertexBones[v] = skeleton->boneForVertex(v);
            const auto weld = options.welds.find(mesh.owners[v]);
            if (weld != options.welds.end() && skeleton->boneForOwner(weld->second) >= 0) {
                vertexBones[v] = skeleton->boneForOwner(weld->second);
            }
        }
        for (std::size_t c = 0; c < mesh.clips.size(); ++c) {
            Clip clip{mesh.clips[c].name, mesh.clips[c].frameCount, {}};
            clip.frames.resize(static_cast<std::size_t>(std::max(clip.frameCount, 0)) * result.positions.size() * 3);
            const KRCarSkeleton::ClipSource source = clipSource(mesh.clips[c]);
            std::vector<glm::vec3> framePositions(static_cast<std::size_t>(vertexCount));
            for (int f = 0; f < clip.frameCount && holdsAllFrames(mesh.clips[c]); ++f) {
                std::vector<glm::mat4> matrices;
                if (!skeleton->sampleBoneTransforms(source, f, matrices)) {
                    matrices.assign(skeleton->bones.size(), glm::mat4(1.0f));
                }
                for (int v = 0; v < vertexCount; ++v) {
                    framePositions[v] = source.vertexAt(f, v);
                }
                repose(matrices, vertexBones, result.sourceVertex, result.positions, framePositions,
                       clip.frames.data() + static_cast<std::size_t>(f) * result.positions.size() * 3);
            }
            clips.push_back(std::move(clip));
        }
    }
    for (std::int16_t& owner : result.owners) {
        const auto weld = options.welds.find(owner);
        if (weld != options.welds.end()) {
            owner = static_cast<std::int16_t>(weld->second);
        }
    }
    const int verticesAfter = static_cast<int>(result.positions.size());
    mesh.positions = std::move(result.positions);
    mesh.owners = std::move(result.owners);
    mesh.hidden = std::move(result.hidden);
    mesh.faces = std::move(result.faces);
    mesh.clips = std::move(clips);
    mesh.sourceFaces.clear();
    for (const Face& face : mesh.faces) {
        mesh.sourceFaces.push_back(face.sourceFace);
    }
    if (message != nullptr) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        char text[200];
        std::snprintf(text, sizeof text, "subdivided %dx: %d -> %d vertices, %zu -> %zu faces, %d crease edges, %zu clips re-posed, %.1f ms",
                      std::clamp(options.levels, 0, 2), vertexCount, verticesAfter, facesBefore, mesh.faces.size(),
                      result.creaseEdges, mesh.clips.size(), ms);
        *message = text;
    }
    return true;
}
