#include "legacy/KRCarSkeleton.h"

#include "legacy/KRRigSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace {

struct RigidFit {
    glm::dmat3 rotation{1.0};
    glm::dvec3 translation{0.0};
};

// Eigen-decomposition of a symmetric 4 × 4 matrix by cyclic Jacobi rotations; returns the
// eigenvector of the largest eigenvalue.
std::array<double, 4> largestEigenvector4(std::array<std::array<double, 4>, 4> n)
{
    std::array<std::array<double, 4>, 4> v{};
    for (int i = 0; i < 4; ++i) {
        v[i][i] = 1.0;
    }
    const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int sweep = 0; sweep < 24; ++sweep) {
        double off = 0.0;
        for (const auto& pq : pairs) {
            off += n[pq[0]][pq[1]] * n[pq[0]][pq[1]];
        }
        if (off < 1e-20) {
            break;
        }
        for (const auto& pq : pairs) {
            const int p = pq[0], q = pq[1];
            if (std::abs(n[p][q]) < 1e-18) {
                continue;
            }
            const double theta = (n[q][q] - n[p][p]) / (2.0 * n[p][q]);
            const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            for (int k = 0; k < 4; ++k) {
                const double nkp = n[k][p], nkq = n[k][q];
                n[k][p] = c * nkp - s * nkq;
                n[k][q] = s * nkp + c * nkq;
            }
            for (int k = 0; k < 4; ++k) {
                const double npk = n[p][k], nqk = n[q][k];
                n[p][k] = c * npk - s * nqk;
                n[q][k] = s * npk + c * nqk;
            }
            for (int k = 0; k < 4; ++k) {
                const double vkp = v[k][p], vkq = v[k][q];
                v[k][p] = c * vkp - s * vkq;
                v[k][q] = s * vkp + c * vkq;
            }
        }
    }
    int best = 0;
    for (int i = 1; i < 4; ++i) {
        if (n[i][i] > n[best][best]) {
            best = i;
        }
    }
    return {v[0][best], v[1][best], v[2][best], v[3][best]};
}

// The rotation and translation that best move the listed bind points p onto q (equal weights).
RigidFit kabsch(const std::vector<glm::vec3>& p, const std::vector<glm::vec3>& q, const std::vector<int>& indices)
{
    glm::vec3 cp(0.0f), cq(0.0f);
    if (!indices.empty()) {
        for (int i : indices) {
            cp += p[i];
            cq += q[i];
        }
        cp /= static_cast<float>(indices.size());
        cq /= static_cast<float>(indices.size());
    }
    double s[3][3] = {};
    for (int i : indices) {
        const glm::dvec3 a = glm::dvec3(p[i] - cp), b = glm::dvec3(q[i] - cq);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                s[r][c] += a[r] * b[c];
            }
        }
    }
    const double sxx = s[0][0], sxy = s[0][1], sxz = s[0][2], syx = s[1][0], syy = s[1][1], syz = s[1][2], szx = s[2][0],
                 szy = s[2][1], szz = s[2][2];
    const std::array<std::array<double, 4>, 4> n = {{
        {sxx + syy + szz, syz - szy, szx - sxz, sxy - syx},
        {syz - szy, sxx - syy - szz, sxy + syx, szx + sxz},
        {szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy},
        {sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz},
    }};
    const std::array<double, 4> e = largestEigenvector4(n);
    RigidFit fit;
    const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
    if (length >= 1e-12) {
        fit.rotation = glm::mat3_cast(glm::dquat(e[0] / length, e[1] / length, e[2] / length, e[3] / length));
    }
    fit.translation = glm::dvec3(cq) - fit.rotation * glm::dvec3(cp);
    return fit;
}

// Eigenvalues of a symmetric 3 × 3 matrix, largest first.
std::array<double, 3> symEigenvalues3(const glm::dmat3& a)
{
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    if (off <= 1e-300) {
        std::array<double, 3> d = {a[0][0], a[1][1], a[2][2]};
        std::sort(d.begin(), d.end(), std::greater<>());
        return d;
    }
    const double q = (a[0][0] + a[1][1] + a[2][2]) / 3.0;
    const double p = std::sqrt(std::max(((a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) +
                                         (a[2][2] - q) * (a[2][2] - q) + 2.0 * off) / 6.0, 1e-300));
    const glm::dmat3 b = (a - q * glm::dmat3(1.0)) / p;
    const double r = std::clamp(glm::determinant(b) / 2.0, -1.0, 1.0);
    const double phi = std::acos(r) / 3.0;
    const double largest = q + 2.0 * p * std::cos(phi);
    const double smallest = q + 2.0 * p * std::cos(phi + 2.0943951023931953);
    return {largest, 3.0 * q - largest - smallest, smallest};
}

// A group is usable when it spans a volume: neither flat nor a line.
bool spansVolume(const std::vector<glm::vec3>& positions, const std::vector<int>& group)
{
    if (group.size() < 3) {
        return false;
    }
    glm::dvec3 centre(0.0);
    for (int v : group) {
        centre += glm::dvec3(positions[v]);
    }
    centre /= static_cast<double>(group.size());
    glm::dmat3 scatter(0.0);
    for (int v : group) {
        const glm::dvec3 d = glm::dvec3(positions[v]) - centre;
        scatter += glm::outerProduct(d, d);
    }
    const std::array<double, 3> eigen = symEigenvalues3(scatter);
    return eigen[0] > 0.0 && eigen[2] >= 1e-6 * eigen[0];
}

struct DisjointSet {
    std::vector<int> parent;
    explicit DisjointSet(std::size_t n) : parent(n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            parent[i] = static_cast<int>(i);
        }
    }
    int find(int x)
    {
        int rootOf = x;
        while (parent[rootOf] != rootOf) {
            rootOf = parent[rootOf];
        }
        while (parent[x] != rootOf) {
            const int next = parent[x];
            parent[x] = rootOf;
            x = next;
        }
        return rootOf;
    }
    void unite(int a, int b) { parent[find(a)] = find(b); }
};

struct Candidate {
    int a = 0, b = 0;   // a < b
    glm::dvec3 joint{0.0};
    double residual = 0.0;
    double conditioning = 0.0;
    bool guessed = false;
};

// Solves m x = rhs by Gaussian elimination with partial pivoting; false when singular.
bool solve3(glm::dmat3 m, glm::dvec3 rhs, glm::dvec3& x)
{
    double a[3][4];
    double largest = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m[c][r];
            largest = std::max(largest, std::abs(a[r][c]));
        }
        a[r][3] = rhs[r];
    }
    if (largest == 0.0) {
        return false;
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r) {
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (std::abs(a[pivot][col]) < 1e-14 * largest) {
            return false;
        }
        std::swap(a[col], a[pivot]);
        for (int r = col + 1; r < 3; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
            }
        }
    }
    for (int r = 2; r >= 0; --r) {
        double sum = a[r][3];
        for (int c = r + 1; c < 3; ++c) {
            sum -= a[r][c] * x[c];
        }
        x[r] = sum / a[r][r];
    }
    return true;
}

double minimumDistance(const std::vector<glm::vec3>& positions, const std::vector<int>& a, const std::vector<int>& b,
                       int* closestA = nullptr, int* closestB = nullptr)
{
    double best = std::numeric_limits<double>::max();
    for (int i : a) {
        for (int j : b) {
            const glm::vec3 d = positions[i] - positions[j];
            const double squared = glm::dot(d, d);
            if (squared < best) {
                best = squared;
                if (closestA) {
                    *closestA = i;
                    *closestB = j;
                }
            }
        }
    }
    return std::sqrt(best);
}

// Everything measured per sampled frame.
struct Motion {
    std::vector<std::vector<RigidFit>> bone;   // [sample][bone]
    std::vector<glm::dmat3> whole;             // [sample]
};

Motion measureMotion(const KRCarSkeleton::BuildInput& input, const std::vector<glm::vec3>& bind,
                     const std::vector<std::vector<int>>& groups)
{
    std::vector<std::pair<int, int>> frames;
    for (int c = 0; c < input.clipCount; ++c) {
        const KRCarSkeleton::ClipSource& clip = input.clips[c];
        if (clip.frameCount >= 1 && clip.vertexAt) {
            for (int f = 0; f < clip.frameCount; ++f) {
                frames.emplace_back(c, f);
            }
        }
    }
    Motion motion;
    if (frames.size() < 2) {
        return motion;
    }
    const int maxFrames = input.maxFrames > 0 ? input.maxFrames : 160;
    const std::size_t samples = std::min<std::size_t>(static_cast<std::size_t>(maxFrames), frames.size());
    std::vector<int> all(bind.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    std::vector<glm::vec3> posed(bind.size());
    for (std::size_t k = 0; k < samples; ++k) {
        const std::size_t index = samples == 1 ? 0 : static_cast<std::size_t>(std::lround(double(frames.size() - 1) * k / double(samples - 1)));
        const auto [clipIndex, frame] = frames[index];
        for (std::size_t v = 0; v < bind.size(); ++v) {
            posed[v] = input.clips[clipIndex].vertexAt(frame, static_cast<int>(v));
        }
        std::vector<RigidFit> fits;
        fits.reserve(groups.size());
        for (const std::vector<int>& group : groups) {
            fits.push_back(kabsch(bind, posed, group));
        }
        motion.bone.push_back(std::move(fits));
        motion.whole.push_back(kabsch(bind, posed, all).rotation);
    }
    return motion;
}

// Fits the joint of a pair; false when the two never move relative to each other.
bool fitJoint(Candidate& candidate, const Motion& motion, glm::dvec3 estimate, glm::dvec3 centre, double radius)
{
    glm::dmat3 a(0.0);
    glm::dvec3 b(0.0);
    for (const std::vector<RigidFit>& fits : motion.bone) {
        const glm::dmat3 d = fits[candidate.a].rotation - fits[candidate.b].rotation;
        const glm::dvec3 e = fits[candidate.a].translation - fits[candidate.b].translation;
        a += glm::transpose(d) * d;
        b -= glm::transpose(d) * e;
    }
    const std::array<double, 3> eigen = symEigenvalues3(a);
    if (eigen[0] <= 1e-12) {
        return false;
    }
    const double lambda = 1e-4 * eigen[0];
    glm::dvec3 p(0.0);
    if (!solve3(a + lambda * glm::dmat3(1.0), b + lambda * estimate, p)) {
        return false;
    }
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (!finite || glm::length(p - centre) > 3.0 * radius) {
        p = estimate;
        candidate.guessed = true;
    }
    double sum = 0.0;
    for (const std::vector<RigidFit>& fits : motion.bone) {
        const glm::dvec3 miss = (fits[candidate.a].rotation - fits[candidate.b].rotation) * p +
                                (fits[candidate.a].translation - fits[candidate.b].translation);
        sum += glm::dot(miss, miss);
    }
    candidate.joint = p;
    candidate.residual = std::sqrt(sum / static_cast<double>(motion.bone.size()));
    candidate.conditioning = std::sqrt(std::max(eigen[2], 0.0) / eigen[0]);
    return true;
}

} // namespace

std::unique_ptr<KRCarSkeleton> KRCarSkeleton::build(const BuildInput& input)
{
    if (input.vertexCount < 1 || !input.positions || !input.owners || !input.clips || input.clipCount < 1) {
        return nullptr;
    }
    auto skeleton = std::make_unique<KRCarSkeleton>();
    skeleton->bindPositions.assign(input.positions, input.positions + input.vertexCount);
    skeleton->owners.assign(input.owners, input.owners + input.vertexCount);
    const std::vector<glm::vec3>& bind = skeleton->bindPositions;

    std::map<int, std::vector<int>> groupsByOwner;
    for (int v = 0; v < input.vertexCount; ++v) {
        groupsByOwner[input.owners[v]].push_back(v);
    }
    if (groupsByOwner.size() < 2) {
        return nullptr;
    }
    std::map<int, int> boneOfOwner;
    for (const auto& [owner, group] : groupsByOwner) {
        if (spansVolume(bind, group)) {
            boneOfOwner[owner] = static_cast<int>(skeleton->bones.size());
            Bone bone;
            bone.owner = owner;
            skeleton->bones.push_back(bone);
            skeleton->groupVertices.push_back(group);
        }
    }
    const int boneCount = static_cast<int>(skeleton->bones.size());
    if (boneCount < 2) {
        return nullptr;
    }
    glm::vec3 low = bind[0], high = bind[0];
    for (const glm::vec3& p : bind) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const double radius = std::max(0.5 * glm::length(glm::dvec3(high - low)), 0.001);
    const glm::dvec3 centre = glm::dvec3(low + high) * 0.5;

    const Motion motion = measureMotion(input, bind, skeleton->groupVertices);
    if (motion.bone.empty()) {
        return nullptr;
    }

    // Contacts: bone pairs that share a mesh edge, with the shared vertices.
    std::map<std::pair<int, int>, std::set<int>> shared;
    auto boneOf = [&](int v) {
        const auto found = boneOfOwner.find(input.owners[v]);
        return found == boneOfOwner.end() ? -1 : found->second;
    };
    for (int t = 0; t < input.triangleCount; ++t) {
        for (int e = 0; e < 3; ++e) {
            const int v0 = static_cast<int>(input.indices[3 * t + e]);
            const int v1 = static_cast<int>(input.indices[3 * t + (e + 1) % 3]);
            if (v0 < 0 || v1 < 0 || v0 >= input.vertexCount || v1 >= input.vertexCount) {
                continue;
            }
            const int b0 = boneOf(v0), b1 = boneOf(v1);
            if (b0 >= 0 && b1 >= 0 && b0 != b1) {
                auto& set = shared[{std::min(b0, b1), std::max(b0, b1)}];
                set.insert(v0);
                set.insert(v1);
            }
        }
    }
    DisjointSet contact(static_cast<std::size_t>(boneCount));
    for (const auto& entry : shared) {
        contact.unite(entry.first.first, entry.first.second);
    }
    std::map<std::pair<int, int>, std::set<int>> pairs = shared;
    bool connected = true;
    for (int b = 1; b < boneCount; ++b) {
        connected = connected && contact.find(b) == contact.find(0);
    }
    if (!connected) {
        for (int b = 0; b < boneCount; ++b) {
            std::vector<std::pair<double, int>> others;
            for (int c = 0; c < boneCount; ++c) {
                if (contact.find(c) != contact.find(b)) {
                    others.emplace_back(minimumDistance(bind, skeleton->groupVertices[b], skeleton->groupVertices[c]), c);
                }
            }
            std::sort(others.begin(), others.end());
            for (std::size_t i = 0; i < others.size() && i < 5; ++i) {
                pairs[{std::min(b, others[i].second), std::max(b, others[i].second)}];
            }
        }
    }

    std::vector<Candidate> candidates;
    for (const auto& [key, vertices] : pairs) {
        Candidate candidate;
        candidate.a = key.first;
        candidate.b = key.second;
        glm::dvec3 estimate(0.0);
        if (!vertices.empty()) {
            for (int v : vertices) {
                estimate += glm::dvec3(bind[v]);
            }
            estimate /= static_cast<double>(vertices.size());
        } else {
            int i = 0, j = 0;
            minimumDistance(bind, skeleton->groupVertices[key.first], skeleton->groupVertices[key.second], &i, &j);
            estimate = (glm::dvec3(bind[i]) + glm::dvec3(bind[j])) * 0.5;
        }
        if (fitJoint(candidate, motion, estimate, centre, radius)) {
            candidates.push_back(candidate);
        }
    }

    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) { return x.residual < y.residual; });
    DisjointSet tree(static_cast<std::size_t>(boneCount));
    std::vector<std::vector<const Candidate*>> neighbours(static_cast<std::size_t>(boneCount));
    for (const Candidate& candidate : candidates) {
        if (tree.find(candidate.a) != tree.find(candidate.b)) {
            tree.unite(candidate.a, candidate.b);
            neighbours[candidate.a].push_back(&candidate);
            neighbours[candidate.b].push_back(&candidate);
        }
    }

    int rootBone = 0;
    double bestAngle = std::numeric_limits<double>::max();
    bool anyNeighbour = false;
    for (int b = 0; b < boneCount; ++b) {
        if (neighbours[b].empty()) {
            continue;
        }
        double angle = 0.0;
        for (std::size_t k = 0; k < motion.bone.size(); ++k) {
            const glm::dmat3& r = motion.bone[k][b].rotation;
            const glm::dmat3& g = motion.whole[k];
            double trace = 0.0;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    trace += r[i][j] * g[i][j];
                }
            }
            angle += std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0));
        }
        angle /= static_cast<double>(motion.bone.size());
        if (!anyNeighbour || angle < bestAngle) {
            bestAngle = angle;
            rootBone = b;
            anyNeighbour = true;
        }
    }
    skeleton->root = rootBone;

    std::vector<char> reached(static_cast<std::size_t>(boneCount), 0);
    std::deque<int> queue{rootBone};
    reached[rootBone] = 1;
    while (!queue.empty()) {
        const int bone = queue.front();
        queue.pop_front();
        skeleton->boneOrder.push_back(bone);
        for (const Candidate* link : neighbours[bone]) {
            const int next = link->a == bone ? link->b : link->a;
            if (reached[next]) {
                continue;
            }
            reached[next] = 1;
            Bone& child = skeleton->bones[next];
            child.parent = bone;
            child.joint = glm::vec3(link->joint);
            child.residual = static_cast<float>(link->residual);
            child.conditioning = static_cast<float>(link->conditioning);
            child.guessed = link->guessed;
            queue.push_back(next);
        }
    }
    if (skeleton->boneOrder.size() < 2) {
        return nullptr;
    }

    skeleton->vertexBone.assign(static_cast<std::size_t>(input.vertexCount), -1);
    skeleton->boneVertices = skeleton->groupVertices;
    for (int b : skeleton->boneOrder) {
        for (int v : skeleton->groupVertices[b]) {
            skeleton->vertexBone[v] = b;
        }
    }
    for (const auto& [owner, group] : groupsByOwner) {
        const auto found = boneOfOwner.find(owner);
        if (found != boneOfOwner.end() && reached[found->second]) {
            continue;
        }
        int nearest = skeleton->boneOrder.front();
        double nearestDistance = std::numeric_limits<double>::max();
        for (int b = 0; b < boneCount; ++b) {
            if (!reached[b]) {
                continue;
            }
            const double d = minimumDistance(bind, group, skeleton->groupVertices[b]);
            if (d < nearestDistance) {
                nearestDistance = d;
                nearest = b;
            }
        }
        for (int v : group) {
            skeleton->vertexBone[v] = nearest;
            skeleton->boneVertices[nearest].push_back(v);
        }
    }
    return skeleton;
}

int KRCarSkeleton::boneForVertex(int vertex) const
{
    return (vertex < 0 || static_cast<std::size_t>(vertex) >= vertexBone.size()) ? -1 : vertexBone[vertex];
}

int KRCarSkeleton::boneForOwner(int owner) const
{
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b].owner == owner) {
            return static_cast<int>(b);
        }
    }
    return -1;
}

const std::vector<int>& KRCarSkeleton::rigidCore(int bone) const
{
    if (static_cast<std::size_t>(bone) < rigidCores.size() && rigidCores[bone].size() >= 3) {
        return rigidCores[bone];
    }
    return groupVertices[bone];
}

const std::string& KRCarSkeleton::boneName(int bone) const
{
    static const std::string empty;
    return (bone < 0 || static_cast<std::size_t>(bone) >= names.size()) ? empty : names[bone];
}

int KRCarSkeleton::boneNamed(const std::string& name) const
{
    if (name.empty()) {
        return -1;
    }
    for (std::size_t b = 0; b < names.size(); ++b) {
        if (names[b] == name) {
            return static_cast<int>(b);
        }
    }
    return -1;
}

bool KRCarSkeleton::sampleBoneTransforms(const ClipSource& clip, int frame, std::vector<glm::mat4>& matrices) const
{
    if (clip.frameCount <= 0 || static_cast<unsigned>(frame) >= static_cast<unsigned>(clip.frameCount) || !clip.vertexAt) {
        return false;
    }
    std::vector<glm::vec3> posed(bindPositions.size());
    for (std::size_t v = 0; v < posed.size(); ++v) {
        posed[v] = clip.vertexAt(frame, static_cast<int>(v));
    }
    matrices.assign(bones.size(), glm::mat4(1.0f));
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const std::vector<int>& core = rigidCore(static_cast<int>(b));
        if (core.size() <= 2) {
            continue;
        }
        const RigidFit fit = kabsch(bindPositions, posed, core);
        glm::mat4 m(glm::mat3(fit.rotation));
        m[3] = glm::vec4(glm::vec3(fit.translation), 1.0f);
        matrices[b] = m;
    }
    return true;
}

bool KRCarSkeleton::resolveJoints(const ClipSource& clip, int frame, std::vector<glm::vec3>& points) const
{
    std::vector<glm::mat4> transforms;
    if (!sampleBoneTransforms(clip, frame, transforms)) {
        return false;
    }
    points.assign(bones.size(), glm::vec3(0.0f));
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b].parent >= 0) {
            points[b] = glm::vec3(transforms[bones[b].parent] * glm::vec4(bones[b].joint, 1.0f));
        } else if (!groupVertices[b].empty()) {
            glm::vec3 sum(0.0f);
            for (int v : groupVertices[b]) {
                sum += glm::vec3(transforms[b] * glm::vec4(bindPositions[v], 1.0f));
            }
            points[b] = sum / static_cast<float>(groupVertices[b].size());
        }
    }
    return true;
}

std::size_t KRCarSkeleton::memoryFootprint() const
{
    std::size_t bytes = sizeof(*this) + bones.capacity() * sizeof(Bone) + bindPositions.capacity() * sizeof(glm::vec3) +
                        vertexBone.capacity() * sizeof(int) + boneOrder.capacity() * sizeof(int) +
                        boneVertices.capacity() * sizeof(std::vector<int>) + groupVertices.capacity() * sizeof(std::vector<int>);
    for (const auto& list : boneVertices) {
        bytes += list.capacity() * sizeof(int);
    }
    for (const auto& list : groupVertices) {
        bytes += list.capacity() * sizeof(int);
    }
    return bytes;
}

// ---------------------------------------------------------------- rig overrides and skin

std::vector<std::string> KRCarSkeleton::applyRig(const KRRigSpec& spec)
{
    std::vector<std::string> notes;
    names.assign(bones.size(), std::string());
    if (spec.vertexCount > 0 && spec.vertexCount != vertexCount()) {
        notes.push_back("written for " + std::to_string(spec.vertexCount) + " vertices, this model has " +
                        std::to_string(vertexCount()) + "; refused whole");
        return notes;
    }
    if (spec.hasForward) {
        facing = spec.forward;
        hasFacing = true;
        notes.push_back("facing set from the rig");
    }
    if (spec.frontLeg) {
        frontLegLeft = *spec.frontLeg;
        hasFrontLeg = true;
        notes.push_back(std::string("leading leg set from the rig: ") + (frontLegLeft ? "left" : "right"));
    }
    for (const KRRigSpec::Bone& entry : spec.bones) {
        const int u = boneForOwner(entry.owner);
        const std::string owner = "owner " + std::to_string(entry.owner);
        if (entry.weldTo < 0) {
            if (u < 0) {
                notes.push_back(owner + " (" + entry.name + ") is not a bone in this model; skipped");
                continue;
            }
            if (!entry.name.empty()) {
                names[u] = entry.name;
            }
            if (entry.hasJoint && bones[u].parent >= 0) {
                char text[160];
                const glm::vec3 old = bones[u].joint;
                std::snprintf(text, sizeof text, "owner %d (%s) joint (%.1f, %.1f, %.1f) -> (%.1f, %.1f, %.1f)", entry.owner,
                              entry.name.c_str(), old.x, old.y, old.z, entry.joint.x, entry.joint.y, entry.joint.z);
                bones[u].joint = entry.joint;
                notes.emplace_back(text);
            }
            continue;
        }
        const int target = boneForOwner(entry.weldTo);
        if (u >= 0) {
            notes.push_back(owner + " is a posed bone; weld refused");
        } else if (target < 0) {
            notes.push_back(owner + ": weld target " + std::to_string(entry.weldTo) + " is not a bone");
        } else {
            int moved = 0;
            bool any = false;
            for (std::size_t v = 0; v < owners.size(); ++v) {
                if (owners[v] != entry.owner) {
                    continue;
                }
                any = true;
                if (vertexBone[v] == target) {
                    continue;
                }
                if (vertexBone[v] >= 0) {
                    auto& list = boneVertices[vertexBone[v]];
                    list.erase(std::remove(list.begin(), list.end(), static_cast<int>(v)), list.end());
                }
                vertexBone[v] = target;
                boneVertices[target].push_back(static_cast<int>(v));
                ++moved;
            }
            notes.push_back(any ? owner + " welded to " + std::to_string(entry.weldTo) + " (" + std::to_string(moved) + " vertices moved)"
                                : owner + " already merged into " + std::to_string(entry.weldTo) + " (the mesh was subdivided with the weld)");
        }
    }
    computeSkin(spec, notes);
    return notes;
}

int KRCarSkeleton::childCount(int bone) const
{
    return static_cast<int>(std::count_if(bones.begin(), bones.end(), [bone](const Bone& b) { return b.parent == bone; }));
}

bool KRCarSkeleton::chainReaches(int bone, int target) const
{
    for (int steps = 0; bone >= 0 && steps <= static_cast<int>(bones.size()); ++steps) {
        if (bone == target) {
            return true;
        }
        bone = bones[bone].parent;
    }
    return false;
}

void KRCarSkeleton::computeSkin(const KRRigSpec& spec, std::vector<std::string>& notes)
{
    const std::size_t n = bindPositions.size();
    std::vector<int> partner(n, -1), partner2(n, -1);
    std::vector<float> weight(n, 0.0f), weight2(n, 0.0f);
    int blendedJoints = 0;
    for (const KRRigSpec::Bone& entry : spec.bones) {
        if (!(entry.blend > 0.0f) || entry.weldTo >= 0) {
            continue;
        }
        const int u = boneForOwner(entry.owner);
        if (u < 0 || bones[u].parent < 0) {
            notes.push_back("owner " + std::to_string(entry.owner) + ": blend needs a bone with a parent; skipped");
            continue;
        }
        glm::vec3 centroid(0.0f);
        int subtree = 0;
        for (std::size_t v = 0; v < n; ++v) {
            if (chainReaches(vertexBone[v], u)) {
                centroid += bindPositions[v];
                ++subtree;
            }
        }
        const glm::vec3 joint = bones[u].joint;
        if (subtree == 0 || glm::length(centroid / float(subtree) - joint) < 0.001f) {
            continue;
        }
        const glm::vec3 axis = glm::normalize(centroid / float(subtree) - joint);
        std::vector<char> childSide(bones.size(), 0), parentSide(bones.size(), 0);
        childSide[u] = 1;
        for (int current = u; childCount(current) == 1;) {
            const auto child = std::find_if(bones.begin(), bones.end(), [current](const Bone& b) { return b.parent == current; });
            const int c = static_cast<int>(child - bones.begin());
            if (glm::length(bones[c].joint - joint) > entry.blend || childSide[c]) {
                break;
            }
            childSide[c] = 1;
            current = c;
        }
        for (int p = bones[u].parent, steps = 0; p >= 0 && steps <= static_cast<int>(bones.size()); p = bones[p].parent, ++steps) {
            parentSide[p] = 1;
        }
        const float radius = entry.blendRadius > 0.0f ? entry.blendRadius : 2.5f * entry.blend;
        for (std::size_t v = 0; v < n; ++v) {
            const int bone = vertexBone[v];
            if (bone < 0 || (!childSide[bone] && !parentSide[bone])) {
                continue;
            }
            const glm::vec3 f = bindPositions[v] - joint;
            float g = glm::dot(axis, f);
            if (glm::length(f - axis * g) > radius) {
                continue;
            }
            if (parentSide[bone]) {
                g = -g;
            }
            if (g >= entry.blend || (g < 0.0f && glm::length(f) > radius)) {
                continue;
            }
            const float t = std::clamp(g / entry.blend, 0.0f, 1.0f);
            const float w = 0.5f * (1.0f - t * t * (3.0f - 2.0f * t));
            const int other = parentSide[bone] ? u : bones[u].parent;
            if (w > weight[v]) {
                if (partner[v] != other) {
                    partner2[v] = partner[v];
                    weight2[v] = weight[v];
                }
                partner[v] = other;
                weight[v] = w;
            } else if (w > weight2[v] && other != partner[v]) {
                partner2[v] = other;
                weight2[v] = w;
            }
        }
        ++blendedJoints;
    }
    if (blendedJoints == 0) {
        return;
    }
    int blended = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const float sum = weight[v] + weight2[v];
        if (sum > 0.75f) {
            weight[v] *= 0.75f / sum;
            weight2[v] *= 0.75f / sum;
        }
        blended += weight[v] > 0.0f ? 1 : 0;
    }
    skinBone = std::move(partner);
    skinBone2 = std::move(partner2);
    skinWeight = std::move(weight);
    skinWeight2 = std::move(weight2);
    rigidCores.assign(bones.size(), {});
    for (std::size_t b = 0; b < bones.size(); ++b) {
        for (int v : groupVertices[b]) {
            if (skinWeight[v] <= 0.0f) {
                rigidCores[b].push_back(v);
            }
        }
    }
    notes.push_back("smooth skin across " + std::to_string(blendedJoints) + " joints, " + std::to_string(blended) + " vertices blended");
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (groupVertices[b].size() >= 3 && rigidCores[b].size() <= 2) {
            notes.push_back("owner " + std::to_string(bones[b].owner) + " (" + boneName(static_cast<int>(b)) + ") keeps fewer than 3 rigid vertices; its transform is read back from the blended ones");
        }
    }
}
