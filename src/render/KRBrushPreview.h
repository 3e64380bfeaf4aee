// The map editor's terrain brush drawn on the ground: a translucent disc or square that follows
// the relief, with the tile grid inside it and a brighter rim, so the player sees which tiles a
// stroke touches. The mesh is rebuilt from the height query at every draw.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRRhiBuffer;
class KRRhiDevice;
class ShaderProgram;

enum BrushShape : int { BrushCircle = 0, BrushSquare = 1 }; // any value but 1 draws a circle

class KRBrushPreview {
public:
    static constexpr int kCircleVertices = 8 * 64 * 6;
    static constexpr int kSquareVertices = 16 * 16 * 6;
    static constexpr float kLift = 0.3f; // above the ground it lies on

    KRBrushPreview();
    ~KRBrushPreview();
    KRBrushPreview(const KRBrushPreview&) = delete;
    KRBrushPreview& operator=(const KRBrushPreview&) = delete;

    // The program of shaderFolder's brush_preview stages and the mesh buffer; false (logged) when
    // the program does not build. A second call does nothing.
    bool initialize(KRRhiDevice& device, const std::string& shaderFolder);
    void createBuffers();
    // The ground height at a world x and z.
    void setHeightQuery(std::function<float(float, float)> query) { m_heightAt = std::move(query); }
    // radius: the half side for a square.
    void render(const glm::mat4& projectionView, const glm::vec3& centre, float radius, const glm::vec4& colour,
                int shape);
    void cleanup();

    bool initialized() const { return m_initialized; }
    // The vertices of the last draw: world position, then brush-local position (-1..1).
    const std::vector<float>& vertices() const { return m_vertices; }

private:
    void updateCircleGeometry(const glm::vec3& centre, float radius);
    void updateSquareGeometry(const glm::vec3& centre, float radius);
    void push(float x, float z, float localX, float localZ);

    KRRhiDevice* m_device = nullptr;
    bool m_initialized = false;
    std::function<float(float, float)> m_heightAt;
    std::unique_ptr<KRRhiBuffer> m_buffer;
    std::unique_ptr<ShaderProgram> m_program;
    std::vector<float> m_vertices;
};
