// Plain debug meshes for world overlays: wire boxes made of thin flat strips, an open cylinder,
// and the one way they are drawn: every instance in one custom colour, through the mesh's own
// program. Render thread only; the meshes need KRSimpleGeometry's device.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRSimpleGeometry;
struct Vertex;

namespace KRDebugShapes {

// The twelve edges of the box from a to b, each a quad of the given half-width lying across the
// edge (two triangles, six vertices).
std::vector<Vertex> generateWireframeBox(const glm::vec3& a, const glm::vec3& b, float halfWidth);
// The side of a cylinder of radius 1 around the y axis from y 0 to y 1: two triangles a segment.
std::vector<Vertex> generateCylinder(int segments);
// A sphere of radius 1 around the origin: rings from pole to pole, two triangles a cell.
std::vector<Vertex> generateSphere(int rings, int segments);
// A debug mesh of those vertices over a 4 × 4 texture of one 16-bit texel.
std::unique_ptr<KRSimpleGeometry> makeGeometry(const std::vector<Vertex>& vertices, std::uint16_t texel);
// Depth-tested, depth-writing, alpha-blended solid fill of both faces.
KRRhiFixedFunction blendedState();
// Every instance in one colour with the mesh's program; nothing without instances or a program.
void drawInColour(KRSimpleGeometry& geometry, const std::vector<glm::mat4>& instances, const glm::vec3& colour,
                  bool shadows, const glm::mat4& projectionView, const KRRhiFixedFunction& state);

} // namespace KRDebugShapes
