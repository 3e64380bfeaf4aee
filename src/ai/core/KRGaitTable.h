// Where a legacy creature's feet are and when they touch the ground, found from its vertex
// animation: the vertices that come down to the ground in a walking clip are grouped into
// contact clusters (at most eight), and every clip is baked into per-cluster positions,
// heights and touchdown frames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

struct GaitContactSample {
    glm::vec3 position{0.0f};   // model space
    float radius = 0.0f;
    float weight = 0.0f;        // 0 … 1: how firmly it is planted
    bool dragging = false;      // a resting contact that never steps
    int cluster = 0;
};

class KRGaitTable {
public:
    struct FrameSource {
        int vertexCount = 0;
        int frameCount = 0;
        std::function<glm::vec3(int frame, int vertex)> position;
    };

    struct Cluster {
        std::vector<int> vertices;
        glm::vec3 center{0.0f};
        float radius = 0.0f;
        float groundHeight = 0.0f;
    };

    struct BakedClip {
        int frameCount = 0;
        std::vector<glm::vec3> positions;          // frame-major: f × clusters + c
        std::vector<float> heights;                // 0 at the cluster's lowest, 1 at its highest
        std::vector<std::vector<int>> touchdowns;  // per cluster, sorted frames
        std::vector<std::uint8_t> still;           // per cluster
        bool bellyDragger = false;
    };

    // Rebuilds the clusters from a reference clip and forgets every bake; false when no
    // usable ground contact is found.
    bool buildClusters(const FrameSource& source);
    // Bakes one clip (replacing an earlier bake of the name).
    void bake(const std::string& clipName, const FrameSource& source);

    bool hasClip(const std::string& clipName) const;
    bool isBellyDragger(const std::string& clipName) const;
    void resolve(const std::string& clipName, int frameA, int frameB, float t, std::vector<GaitContactSample>& samples) const;
    void collectContactEvents(const std::string& clipName, int fromFrame, int toFrame, std::vector<int>& clusters) const;
    const std::vector<int>* contactFrames(const std::string& clipName, int cluster) const;

    std::vector<Cluster> clusters;
    std::unordered_map<std::string, BakedClip> bakedClips;
    float heightExtent = 0.0f, depthExtent = 0.0f, widthExtent = 0.0f;
    int vertexCount = 0;

private:
    void splitLongClusters(const std::vector<glm::vec3>& meanPositions);
    void capClusterCount();
};
