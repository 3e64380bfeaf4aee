#include "world/core/KRFootprintShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>

namespace {

constexpr int kSide = KRFootprintShapes::kMaskSide;

// Sets the mask cells whose centres lie inside the triangle (x, z of three points).
void rasterise(std::vector<std::uint8_t>& mask, float cx, float cz, float half, const glm::vec3& a, const glm::vec3& b,
               const glm::vec3& c)
{
    if (half <= 0.0f) {
        return;
    }
    const float cell = 2.0f * half / kSide;
    auto toMask = [&](const glm::vec3& p) { return glm::vec2((p.x - cx + half) / cell, (p.z - cz + half) / cell); };
    const glm::vec2 p0 = toMask(a), p1 = toMask(b), p2 = toMask(c);
    const float area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    // Also refuses broken poses: a NaN or overflowing corner gives a non-finite area.
    if (!std::isfinite(area) || std::abs(area) < 1e-9f) {
        return;
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(std::max(std::min({p0.x, p1.x, p2.x}), -1.0f))));
    const int x1 = std::min(kSide - 1, static_cast<int>(std::ceil(std::min(std::max({p0.x, p1.x, p2.x}), float(kSide)))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::max(std::min({p0.y, p1.y, p2.y}), -1.0f))));
    const int y1 = std::min(kSide - 1, static_cast<int>(std::ceil(std::min(std::max({p0.y, p1.y, p2.y}), float(kSide)))));
    for (int j = y0; j <= y1; ++j) {
        for (int i = x0; i <= x1; ++i) {
            const glm::vec2 q(i + 0.5f, j + 0.5f);
            const float w1 = ((q.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (q.y - p0.y)) / area;
            const float w2 = ((p1.x - p0.x) * (q.y - p0.y) - (q.x - p0.x) * (p1.y - p0.y)) / area;
            if (w1 >= -0.0001f && w2 >= -0.0001f && w1 + w2 <= 1.0001f) {
                mask[static_cast<std::size_t>(j) * kSide + i] = 255;
            }
        }
    }
}

float coverageOf(const std::vector<std::uint8_t>& mask)
{
    return static_cast<float>(std::count_if(mask.begin(), mask.end(), [](std::uint8_t v) { return v != 0; })) / (kSide * kSide);
}

float xzExtent(const std::vector<glm::vec3>& points)
{
    if (points.empty()) {
        return 0.0f;
    }
    float minX = points[0].x, maxX = minX, minZ = points[0].z, maxZ = minZ;
    for (const glm::vec3& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    return std::max(maxX - minX, maxZ - minZ);
}

} // namespace

bool KRFootprintShapes::any() const
{
    return std::any_of(contacts.begin(), contacts.end(), [](const Shape& s) { return s.halfSize > 0.0f && !s.mask.empty(); });
}

std::unique_ptr<KRFootprintShapes> KRFootprintShapes::buildFromGait(const KRGaitTable& gait, const std::string& clipName,
                                                                    const KRGaitTable::FrameSource& source,
                                                                    const std::uint32_t* triangles, int triangleCount)
{
    auto shapes = std::make_unique<KRFootprintShapes>();
    shapes->contacts.resize(gait.clusters.size());
    if (source.vertexCount <= 0 || source.frameCount <= 0 || !source.position || triangles == nullptr || triangleCount <= 0 ||
        source.vertexCount != gait.vertexCount || gait.isBellyDragger(clipName)) {
        return shapes;
    }
    const int n = source.vertexCount;
    std::vector<int> owner(static_cast<std::size_t>(n), -1);
    for (std::size_t c = 0; c < gait.clusters.size(); ++c) {
        for (int v : gait.clusters[c].vertices) {
            if (v >= 0 && v < n) {
                owner[v] = static_cast<int>(c);
            }
        }
    }
    std::vector<std::vector<int>> clusterTriangles(gait.clusters.size());
    for (int t = 0; t < triangleCount; ++t) {
        const std::uint32_t* tri = triangles + 3 * t;
        if (tri[0] >= std::uint32_t(n) || tri[1] >= std::uint32_t(n) || tri[2] >= std::uint32_t(n)) {
            continue;
        }
        const int c = owner[tri[0]];
        if (c >= 0 && owner[tri[1]] == c && owner[tri[2]] == c) {
            clusterTriangles[c].push_back(t);
        }
    }
    std::vector<GaitContactSample> samples;
    for (std::size_t c = 0; c < gait.clusters.size(); ++c) {
        const std::vector<int>* frames = gait.contactFrames(clipName, static_cast<int>(c));
        const std::vector<int>& vertices = gait.clusters[c].vertices;
        if (vertices.empty() || clusterTriangles[c].empty() || frames == nullptr || frames->empty()) {
            continue;
        }
        float extent = 0.0f;
        for (int f : *frames) {
            if (f < 0 || f >= source.frameCount) {
                continue;
            }
            std::vector<glm::vec3> posed;
            for (int v : vertices) {
                posed.push_back(source.position(f, v));
            }
            extent = std::max(extent, xzExtent(posed));
        }
        if (extent <= 0.0f) {
            continue;
        }
        Shape shape;
        shape.halfSize = extent * 0.5f * 1.1f;
        shape.mask.assign(kSide * kSide, 0);
        bool first = true;
        for (int f : *frames) {
            gait.resolve(clipName, f, f, 0.0f, samples);
            if (c >= samples.size()) {
                break;
            }
            const glm::vec3 at = samples[c].position;
            if (first) {
                shape.centre = at;
                first = false;
            }
            float lowestY = std::numeric_limits<float>::max();
            for (int v : vertices) {
                lowestY = std::min(lowestY, source.position(f, v).y);
            }
            for (int t : clusterTriangles[c]) {
                const std::uint32_t* tri = triangles + 3 * t;
                const glm::vec3 a = source.position(f, int(tri[0])), b = source.position(f, int(tri[1])), d = source.position(f, int(tri[2]));
                const float band = lowestY + 0.2f * extent;
                if (a.y <= band && b.y <= band && d.y <= band) {
                    rasterise(shape.mask, at.x, at.z, shape.halfSize, a, b, d);
                }
            }
        }
        shape.coverage = coverageOf(shape.mask);
        if (shape.coverage >= 0.01f) {
            shapes->contacts[c] = std::move(shape);
        }
    }
    return shapes;
}

std::unique_ptr<KRFootprintShapes> KRFootprintShapes::buildFromPose(const glm::vec3* positions, int vertexCount,
                                                                    const std::uint32_t* triangles, int triangleCount)
{
    auto shapes = std::make_unique<KRFootprintShapes>();
    if (positions == nullptr || vertexCount <= 0 || triangles == nullptr || triangleCount <= 0) {
        return shapes;
    }
    float minY = positions[0].y, maxY = positions[0].y;
    for (int v = 0; v < vertexCount; ++v) {
        minY = std::min(minY, positions[v].y);
        maxY = std::max(maxY, positions[v].y);
    }
    if (!(maxY - minY > 0.0f)) {
        return shapes;
    }
    auto valid = [&](int t) {
        const std::uint32_t* tri = triangles + 3 * t;
        return tri[0] < std::uint32_t(vertexCount) && tri[1] < std::uint32_t(vertexCount) && tri[2] < std::uint32_t(vertexCount);
    };
    auto below = [&](int t, float limit) {
        const std::uint32_t* tri = triangles + 3 * t;
        return positions[tri[0]].y <= limit && positions[tri[1]].y <= limit && positions[tri[2]].y <= limit;
    };
    // Groups of the triangles at or below a height that share vertices, by their lowest triangle.
    auto groupsAt = [&](float limit) {
        std::vector<int> kept;
        for (int t = 0; t < triangleCount; ++t) {
            if (valid(t) && below(t, limit)) {
                kept.push_back(t);
            }
        }
        std::vector<int> parent(kept.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int x) {
            while (parent[x] != x) {
                x = parent[x] = parent[parent[x]];
            }
            return x;
        };
        std::map<std::uint32_t, int> firstUse;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            for (int corner = 0; corner < 3; ++corner) {
                const auto [it, inserted] = firstUse.emplace(triangles[3 * kept[k] + corner], static_cast<int>(k));
                if (!inserted) {
                    parent[find(static_cast<int>(k))] = find(it->second);
                }
            }
        }
        std::map<int, std::vector<int>> byRoot;
        std::vector<int> order;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const int r = find(static_cast<int>(k));
            if (!byRoot.count(r)) {
                order.push_back(r);
            }
            byRoot[r].push_back(kept[k]);
        }
        std::vector<std::vector<int>> groups;
        for (int r : order) {
            groups.push_back(byRoot[r]);
        }
        return groups;
    };
    auto verticesOf = [&](const std::vector<int>& tris) {
        std::set<std::uint32_t> distinct;
        for (int t : tris) {
            distinct.insert(triangles + 3 * t, triangles + 3 * t + 3);
        }
        std::vector<glm::vec3> points;
        for (std::uint32_t v : distinct) {
            points.push_back(positions[v]);
        }
        return points;
    };
    const float height = maxY - minY;
    float soleSize = 0.0f;
    for (const std::vector<int>& group : groupsAt(minY + 0.05f * height)) {
        soleSize = std::max(soleSize, xzExtent(verticesOf(group)));
    }
    if (soleSize <= 0.0f) {
        return shapes;
    }
    for (const std::vector<int>& group : groupsAt(minY + 0.5f * soleSize)) {
        std::vector<int> low;
        for (int t : group) {
            if (below(t, minY + 0.2f * soleSize)) {
                low.push_back(t);
            }
        }
        if (low.size() < 3) {
            continue;
        }
        const std::vector<glm::vec3> points = verticesOf(low);
        glm::vec3 centre(0.0f);
        for (const glm::vec3& p : points) {
            centre += p;
        }
        centre /= static_cast<float>(points.size());
        Shape shape;
        shape.centre = centre;
        shape.halfSize = std::max(xzExtent(points), 0.5f * soleSize) * 0.5f * 1.1f;
        shape.mask.assign(kSide * kSide, 0);
        for (int t : low) {
            const std::uint32_t* tri = triangles + 3 * t;
            rasterise(shape.mask, centre.x, centre.z, shape.halfSize, positions[tri[0]], positions[tri[1]], positions[tri[2]]);
        }
        shape.coverage = coverageOf(shape.mask);
        if (shape.coverage >= 0.01f) {
            shapes->contacts.push_back(std::move(shape));
        }
    }
    std::sort(shapes->contacts.begin(), shapes->contacts.end(), [](const Shape& a, const Shape& b) { return a.centre.x < b.centre.x; });
    return shapes;
}
