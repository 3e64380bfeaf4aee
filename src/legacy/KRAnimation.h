// One vertex-animation clip of a legacy model: every vertex's position in every frame as
// 16-bit values (8 × the position), the model's faces and bind-pose vertices, and a box per
// frame. Built once, then only read.
#pragma once
#include "legacy/KRCarFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRAnimation {
public:
    using Box = std::array<float, 6>;   // min x, y, z, max x, y, z

    KRAnimation(std::string name, int kps, int frameCount, int durationMs);

    // A stored frame component: 8 × the position value, rounded and held in 16 bits; a value
    // that is not a number (a broken source position) is stored as 0.
    static std::int16_t frameComponent(float value);

    // Stores the frames (frame-major, x y z per vertex), the vertex count, faces and bind pose;
    // computes the frame boxes and whether the clip closes into a loop.
    void setAnimationData(std::vector<std::int16_t> data, int vertexCount, std::vector<CarFace> faces,
                          std::vector<CarVertex> vertices);

    const std::string& getName() const { return m_name; }
    int getKps() const { return m_kps; }
    int getFrameCount() const { return m_frameCount; }
    int getDurationMs() const { return m_durationMs; }
    int getVertexCount() const { return m_vertexCount; }
    bool loops() const { return m_loops; }
    // The float parameter of a synthesised clip (a gait's ground speed); 0 for file clips.
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }

    const std::vector<std::int16_t>& data() const { return m_data; }
    const std::vector<CarFace>& faces() const { return m_faces; }
    const std::vector<CarVertex>& originalVertices() const { return m_vertices; }
    std::shared_ptr<std::vector<std::int16_t>> GetAnimationData() const;
    std::shared_ptr<std::vector<CarFace>> GetFaces() const;
    std::shared_ptr<std::vector<CarVertex>> GetOriginalVertices() const;

    // One frame's box computed afresh; zeros outside 0 … frameCount - 1.
    Box computeFrameBounds(int frame) const;
    // The box enclosing the stored boxes of both (clamped) frames; zeros without boxes.
    Box getInterpolatedBounds(int frameA, int frameB, float fraction) const;

private:
    void decideLooping();

    std::string m_name;
    int m_kps;
    int m_frameCount;
    int m_durationMs;
    int m_vertexCount = 0;
    float m_speed = 0.0f;
    bool m_loops = true;
    std::vector<std::int16_t> m_data;
    std::vector<CarFace> m_faces;
    std::vector<CarVertex> m_vertices;
    std::vector<Box> m_frameBounds;
};
