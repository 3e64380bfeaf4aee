// The visible bolts: one channel shape per active bolt, placed far away in the bolt's direction,
// turned into camera-facing ribbons on the CPU and drawn additively into the sky. A bolt whose id
// shows no channel is only a flash (sheet lightning).
#pragma once
#include "render/KRLightningChannel.h"

#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

class Camera;
class KRLightningSystem;
class KRRhiBuffer;
class KRRhiDevice;
class ShaderProgram;

class KRLightningBolts {
public:
    struct Shape {
        bool shows = false;
        std::vector<KRLightningChannel::Path> paths;
    };
    struct Vertex {
        glm::vec3 position{0.0f};
        float across = 0.0f; // -1 on one edge of the ribbon, +1 on the other
        float brightness = 0.0f;
    };
    static_assert(sizeof(Vertex) == 20);

    KRLightningBolts(KRRhiDevice& device, std::string shaderDirectory);
    ~KRLightningBolts();
    KRLightningBolts(const KRLightningBolts&) = delete;
    KRLightningBolts& operator=(const KRLightningBolts&) = delete;

    // True once the program and buffer exist; false for good after a failure.
    bool initialize();
    void draw(const KRLightningSystem& lightning, const Camera& camera);
    void buildRibbons(const Camera& camera, const std::vector<KRLightningChannel::Path>& paths,
                      const glm::vec3& direction, float distance, int strokeIndex, float intensity);

    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::map<unsigned, Shape>& shapes() const { return m_shapes; }

private:
    void submit(const Camera& camera);

    KRRhiDevice& m_device;
    std::string m_shaderDirectory;
    std::unique_ptr<ShaderProgram> m_program;
    std::unique_ptr<KRRhiBuffer> m_ribbons;
    bool m_initialized = false;
    bool m_failed = false;
    std::map<unsigned, Shape> m_shapes;
    std::vector<Vertex> m_vertices;
};
