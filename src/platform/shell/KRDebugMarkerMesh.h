// The shared crater mesh of the debug markers and its draws: the impact markers as one instanced
// draw, the debug spheres and foot contacts one tinted instance each.
#pragma once
#include "rhi/KRRhiTypes.h"
#include "world/core/IndexedMeshLoader.h"

#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class KRSimpleGeometry;

// The fixed-function state of every marker draw: depth-tested opaque triangles, no culling.
extern const KRRhiFixedFunction debugMarkerState;
// The marker mesh, or null outside a session.
extern std::unique_ptr<KRSimpleGeometry> impactMarkerGeometry;

// A crater: a sunken centre, an inner ring and a rim that waves four times around (the centre,
// then the segments of the inner ring, then those of the rim).
std::vector<Vertex> generateBulletImpact(float size, int segments);
// The crater's triangles as drawn: a fan from the centre over the inner ring, then two
// triangles per segment between the inner ring and the rim.
std::vector<Vertex> bulletImpactTriangles(const std::vector<Vertex>& crater, int segments);
// The 32 x 32 grey 16-bit texels of the marker texture, row-major.
std::vector<std::uint16_t> bulletImpactTexels();
// Replaces the marker mesh with one of size 1 and 16 segments with its texture. Needs the
// shared shader device of KRSimpleGeometry.
void createDebugVisualizationGeometry();
void releaseDebugVisualizationGeometry();

void renderImpactMarkers(const Camera& camera, bool enabled);
// Spheres only when enabled; foot contacts whenever the foot-contact debug switch is on.
void renderDebugMarkers(const Camera& camera, bool enabled);
