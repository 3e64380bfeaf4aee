#include "ai/core/KRGaitTable.h"

#include "ai/core/KRFinitePoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include <glm/geometric.hpp>

namespace {

glm::vec3 zeroNonFinite(glm::vec3 p)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(p[i])) {
            p[i] = 0.0f;
        }
    }
    return p;
}

struct Find {
    std::vector<int> parent;
    explicit Find(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int root(int x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    void unite(int a, int b) { parent[root(a)] = root(b); }
};

float horizontalRms(const std::vector<glm::vec3>& points)
{
    if (points.empty()) {
        return 0.0f;
    }
    glm::vec2 centre(0.0f);
    for (const glm::vec3& p : points) {
        centre += glm::vec2(p.x, p.z);
    }
    centre /= static_cast<float>(points.size());
    float sum = 0.0f;
    for (const glm::vec3& p : points) {
        const glm::vec2 d = glm::vec2(p.x, p.z) - centre;
        sum += glm::dot(d, d);
    }
    return std::sqrt(sum / static_cast<float>(points.size()));
}

} // namespace

bool KRGaitTable::buildClusters(const FrameSource& source)
{
    clusters.clear();
    bakedClips.clear();
    if (source.vertexCount <= 0 || source.frameCount <= 0 || !source.position) {
        return false;
    }
    vertexCount = source.vertexCount;
    const int sampleCount = std::min(source.frameCount, 16);
    std::vector<int> sampleFrames(static_cast<std::size_t>(sampleCount));
    for (int s = 0; s < sampleCount; ++s) {
        sampleFrames[s] = static_cast<int>(static_cast<long long>(s) * source.frameCount / sampleCount);
    }

    std::vector<float> lowest(static_cast<std::size_t>(vertexCount), std::numeric_limits<float>::infinity());
    glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    bool any = false;
    for (int f = 0; f < source.frameCount; ++f) {
        for (int v = 0; v < vertexCount; ++v) {
            const glm::vec3 p = source.position(f, v);
            if (!krFinite(p)) {
                continue;
            }
            any = true;
            lowest[v] = std::min(lowest[v], p.y);
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
    }
    if (!any) {
        return false;
    }
    widthExtent = high.x - low.x;
    heightExtent = high.y - low.y;
    depthExtent = high.z - low.z;
    for (float extent : {widthExtent, heightExtent, depthExtent}) {
        if (!(extent > 0.0f) || !std::isfinite(extent)) {
            return false;
        }
    }
    const float size = std::max(widthExtent, depthExtent);

    std::vector<int> candidates;
    for (int v = 0; v < vertexCount; ++v) {
        if (lowest[v] <= low.y + 0.15f * heightExtent) {
            candidates.push_back(v);
        }
    }
    if (candidates.size() < 3) {
        return false;
    }
    const std::size_t count = candidates.size();
    std::vector<std::vector<glm::vec3>> trajectory(count, std::vector<glm::vec3>(static_cast<std::size_t>(sampleCount)));
    for (std::size_t c = 0; c < count; ++c) {
        for (int s = 0; s < sampleCount; ++s) {
            trajectory[c][s] = zeroNonFinite(source.position(sampleFrames[s], candidates[c]));
        }
    }
    auto distance = [&](std::size_t a, std::size_t b) {
        float sum = 0.0f;
        for (int s = 0; s < sampleCount; ++s) {
            const glm::vec3 d = trajectory[a][s] - trajectory[b][s];
            sum += glm::dot(d, d);
        }
        return std::sqrt(sum / static_cast<float>(sampleCount));
    };
    const std::size_t stride = count >= 2048 ? count / 1024 : 1;
    std::vector<float> nearest;
    for (std::size_t a = 0; a < count; a += stride) {
        float best = std::numeric_limits<float>::max();
        for (std::size_t b = 0; b < count; ++b) {
            if (b != a) {
                best = std::min(best, distance(a, b));
            }
        }
        if (best < std::numeric_limits<float>::max()) {
            nearest.push_back(best);
        }
    }
    if (nearest.empty()) {
        return false;
    }
    std::sort(nearest.begin(), nearest.end());
    const float linking = std::clamp(3.0f * nearest[nearest.size() / 2], 0.02f * size, 0.25f * size);
    Find groupsOf(count);
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            if (distance(a, b) <= linking) {
                groupsOf.unite(static_cast<int>(a), static_cast<int>(b));
            }
        }
    }
    std::map<int, std::vector<std::size_t>> byRoot;
    std::vector<int> order;
    for (std::size_t c = 0; c < count; ++c) {
        const int r = groupsOf.root(static_cast<int>(c));
        if (byRoot.find(r) == byRoot.end()) {
            order.push_back(r);
        }
        byRoot[r].push_back(c);
    }

    struct Group {
        std::vector<int> members;
        float lowestMean = 0.0f;
        float spread = 0.0f;
        bool lifts = false;
    };
    std::vector<Group> groups;
    for (int r : order) {
        const std::vector<std::size_t>& members = byRoot[r];
        if (members.size() <= 2) {
            continue;
        }
        Group group;
        int lowestSample = 0;
        float lowestMean = std::numeric_limits<float>::max(), highestMean = -std::numeric_limits<float>::max();
        for (int s = 0; s < sampleCount; ++s) {
            float mean = 0.0f;
            for (std::size_t m : members) {
                mean += trajectory[m][s].y;
            }
            mean /= static_cast<float>(members.size());
            if (mean < lowestMean) {
                lowestMean = mean;
                lowestSample = s;
            }
            highestMean = std::max(highestMean, mean);
        }
        std::vector<glm::vec3> atLowest;
        for (std::size_t m : members) {
            atLowest.push_back(trajectory[m][lowestSample]);
            group.members.push_back(candidates[m]);
        }
        group.lowestMean = lowestMean;
        group.spread = std::max(horizontalRms(atLowest), 0.01f * size);
        group.lifts = highestMean - lowestMean > 0.2f * group.spread;
        groups.push_back(std::move(group));
    }
    if (groups.empty()) {
        return false;
    }
    const bool anyLifts = std::any_of(groups.begin(), groups.end(), [](const Group& g) { return g.lifts; });
    float ground = std::numeric_limits<float>::max();
    for (const Group& group : groups) {
        if (group.lifts || !anyLifts) {
            ground = std::min(ground, group.lowestMean);
        }
    }
    for (const Group& group : groups) {
        if (group.lowestMean <= ground + 0.04f * heightExtent) {
            clusters.push_back(Cluster{group.members, glm::vec3(0.0f), group.spread, group.lowestMean});
        }
    }
    if (clusters.empty()) {
        return false;
    }
    std::vector<glm::vec3> meanPositions(static_cast<std::size_t>(vertexCount), glm::vec3(0.0f));
    for (const Cluster& cluster : clusters) {
        for (int v : cluster.vertices) {
            glm::vec3 sum(0.0f);
            for (int s = 0; s < sampleCount; ++s) {
                sum += zeroNonFinite(source.position(sampleFrames[s], v));
            }
            meanPositions[v] = sum / static_cast<float>(sampleCount);
        }
    }
    splitLongClusters(meanPositions);
    capClusterCount();
    for (Cluster& cluster : clusters) {
        glm::vec3 sum(0.0f);
        for (int v : cluster.vertices) {
            sum += meanPositions[v];
        }
        cluster.center = sum / static_cast<float>(std::max<std::size_t>(cluster.vertices.size(), 1));
        if (!(cluster.radius > 0.0f)) {
            cluster.radius = 0.01f * size;
        }
    }
    std::sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& b) {
        return a.center.z != b.center.z ? a.center.z > b.center.z : a.center.x < b.center.x;
    });
    return true;
}

void KRGaitTable::splitLongClusters(const std::vector<glm::vec3>& meanPositions)
{
    const float size = std::max(widthExtent, depthExtent);
    const float pieceLength = std::max(0.18f * size, 0.0001f);
    std::vector<Cluster> result;
    for (Cluster& cluster : clusters) {
        glm::vec2 centre(0.0f);
        for (int v : cluster.vertices) {
            centre += glm::vec2(meanPositions[v].x, meanPositions[v].z);
        }
        centre /= static_cast<float>(cluster.vertices.size());
        float a = 0.0f, b = 0.0f, c = 0.0f;
        for (int v : cluster.vertices) {
            const float dx = meanPositions[v].x - centre.x, dz = meanPositions[v].z - centre.y;
            a += dx * dx;
            b += dz * dz;
            c += dx * dz;
        }
        glm::vec2 direction;
        if (std::abs(c) <= 0.000001f) {
            direction = b <= a ? glm::vec2(1.0f, 0.0f) : glm::vec2(0.0f, 1.0f);
        } else {
            const float lambda = (a + b) / 2.0f + std::sqrt(std::max((a + b) * (a + b) / 4.0f - (a * b - c * c), 0.0f));
            direction = glm::vec2(lambda - b, c);
        }
        if (glm::length(direction) < 0.000001f) {
            result.push_back(std::move(cluster));
            continue;
        }
        direction = glm::normalize(direction);
        float smallest = std::numeric_limits<float>::max(), largest = -std::numeric_limits<float>::max();
        for (int v : cluster.vertices) {
            const float projection = glm::dot(glm::vec2(meanPositions[v].x, meanPositions[v].z), direction);
            smallest = std::min(smallest, projection);
            largest = std::max(largest, projection);
        }
        const float length = largest - smallest;
        if (length <= 0.45f * size) {
            result.push_back(std::move(cluster));
            continue;
        }
        const int pieces = std::clamp(static_cast<int>(std::ceil(length / pieceLength)), 2, 8);
        std::vector<std::vector<int>> parts(static_cast<std::size_t>(pieces));
        for (int v : cluster.vertices) {
            const float projection = glm::dot(glm::vec2(meanPositions[v].x, meanPositions[v].z), direction);
            const int piece = std::clamp(static_cast<int>((projection - smallest) / length * pieces), 0, pieces - 1);
            parts[piece].push_back(v);
        }
        for (std::vector<int>& part : parts) {
            if (part.size() < 3) {
                continue;
            }
            std::vector<glm::vec3> points;
            for (int v : part) {
                points.push_back(meanPositions[v]);
            }
            result.push_back(Cluster{std::move(part), glm::vec3(0.0f), std::max(horizontalRms(points), 0.01f * size), 0.0f});
        }
    }
    clusters = std::move(result);
}

void KRGaitTable::capClusterCount()
{
    if (clusters.size() < 9) {
        return;
    }
    std::partial_sort(clusters.begin(), clusters.begin() + 8, clusters.end(),
                      [](const Cluster& a, const Cluster& b) { return a.vertices.size() > b.vertices.size(); });
    clusters.resize(8);
}

void KRGaitTable::bake(const std::string& clipName, const FrameSource& source)
{
    if (clusters.empty() || source.frameCount <= 0 || source.vertexCount <= 0 || !source.position ||
        source.vertexCount != vertexCount) {
        return;
    }
    const int frames = source.frameCount;
    const std::size_t clusterCount = clusters.size();
    BakedClip baked;
    baked.frameCount = frames;
    baked.positions.resize(static_cast<std::size_t>(frames) * clusterCount);
    baked.heights.assign(baked.positions.size(), 0.0f);
    baked.touchdowns.resize(clusterCount);
    baked.still.assign(clusterCount, 0);
    for (int f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < clusterCount; ++c) {
            glm::vec3 sum(0.0f);
            int used = 0;
            for (int v : clusters[c].vertices) {
                const glm::vec3 p = source.position(f, v);
                if (krFinite(p)) {
                    sum += p;
                    ++used;
                }
            }
            baked.positions[f * clusterCount + c] = used > 0 ? sum / static_cast<float>(used) : clusters[c].center;
        }
    }
    int stillCount = 0;
    for (std::size_t c = 0; c < clusterCount; ++c) {
        auto heightAt = [&](int f) { return baked.positions[f * clusterCount + c].y; };
        float lowest = std::numeric_limits<float>::max(), highest = -std::numeric_limits<float>::max();
        for (int f = 0; f < frames; ++f) {
            lowest = std::min(lowest, heightAt(f));
            highest = std::max(highest, heightAt(f));
        }
        const float range = highest - lowest;
        if (range <= 0.2f * clusters[c].radius) {
            baked.still[c] = 1;
            ++stillCount;
            continue;
        }
        std::vector<char> planted(static_cast<std::size_t>(frames));
        int plantedCount = 0;
        for (int f = 0; f < frames; ++f) {
            const float h = std::clamp((heightAt(f) - lowest) / range, 0.0f, 1.0f);
            baked.heights[f * clusterCount + c] = h;
            planted[f] = h <= 0.25f;
            plantedCount += planted[f];
        }
        if (plantedCount == 0 || plantedCount == frames) {
            continue;
        }
        for (int f = 0; f < frames; ++f) {
            if (!planted[f] || planted[(f + frames - 1) % frames]) {
                continue;
            }
            int best = f;
            for (int step = 1; step <= frames - 1 && planted[(f + step) % frames]; ++step) {
                if (heightAt((f + step) % frames) < heightAt(best)) {
                    best = (f + step) % frames;
                }
            }
            baked.touchdowns[c].push_back(best);
        }
        std::sort(baked.touchdowns[c].begin(), baked.touchdowns[c].end());
    }
    baked.bellyDragger = static_cast<int>(clusterCount) < 2 * stillCount;
    if (!baked.bellyDragger) {
        for (std::size_t c = 0; c < clusterCount; ++c) {
            if (baked.still[c]) {
                baked.still[c] = 0;
                for (int f = 0; f < frames; ++f) {
                    baked.heights[f * clusterCount + c] = 1.0f;
                }
            }
        }
    }
    bakedClips[clipName] = std::move(baked);
}

bool KRGaitTable::hasClip(const std::string& clipName) const
{
    return bakedClips.count(clipName) != 0;
}

bool KRGaitTable::isBellyDragger(const std::string& clipName) const
{
    const auto found = bakedClips.find(clipName);
    return found != bakedClips.end() && found->second.bellyDragger;
}

void KRGaitTable::resolve(const std::string& clipName, int frameA, int frameB, float t, std::vector<GaitContactSample>& samples) const
{
    samples.clear();
    const auto found = bakedClips.find(clipName);
    const BakedClip* baked = (found != bakedClips.end() && found->second.frameCount > 0) ? &found->second : nullptr;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        GaitContactSample sample;
        sample.cluster = static_cast<int>(i);
        sample.radius = clusters[i].radius;
        if (baked == nullptr) {
            sample.position = clusters[i].center;
            sample.weight = 1.0f;
            samples.push_back(sample);
            continue;
        }
        const int c = baked->frameCount;
        const int a = ((frameA % c) + c) % c, b = ((frameB % c) + c) % c;
        const float blend = std::clamp(t, 0.0f, 1.0f);
        const std::size_t n = clusters.size();
        sample.position = glm::mix(baked->positions[a * n + i], baked->positions[b * n + i], blend);
        const float h = 4.0f * (baked->heights[a * n + i] + (baked->heights[b * n + i] - baked->heights[a * n + i]) * blend);
        sample.weight = h < 0.0f ? 1.0f : 1.0f - std::min(h, 1.0f);
        sample.dragging = baked->still[i] != 0;
        samples.push_back(sample);
    }
}

void KRGaitTable::collectContactEvents(const std::string& clipName, int fromFrame, int toFrame, std::vector<int>& result) const
{
    const auto found = bakedClips.find(clipName);
    if (found == bakedClips.end() || found->second.frameCount <= 0 || clusters.empty()) {
        return;
    }
    const BakedClip& baked = found->second;
    const int c = baked.frameCount;
    const int a = ((fromFrame % c) + c) % c, b = ((toFrame % c) + c) % c;
    const int d = ((b - a) % c + c) % c;
    for (int i = 1; i <= d; ++i) {
        const int e = (a + i) % c;
        for (std::size_t k = 0; k < baked.touchdowns.size(); ++k) {
            if (std::binary_search(baked.touchdowns[k].begin(), baked.touchdowns[k].end(), e)) {
                result.push_back(static_cast<int>(k));
            }
        }
    }
}

const std::vector<int>* KRGaitTable::contactFrames(const std::string& clipName, int cluster) const
{
    const auto found = bakedClips.find(clipName);
    if (found == bakedClips.end() || cluster < 0 || static_cast<std::size_t>(cluster) >= found->second.touchdowns.size()) {
        return nullptr;
    }
    return &found->second.touchdowns[cluster];
}
