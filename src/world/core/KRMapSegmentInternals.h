// Helpers the segment geometry, builders and editing operations share; not for other code.
#pragma once
#include <map>

#include "world/core/KRMapSegment.h"

namespace KRMapSegment {

// The unnormalised Newell vector of a loop, in floats.
Point newellVector(const Segment& segment, const std::vector<std::uint32_t>& loop);

// Corner numbers (positions in the face's loop), three per triangle; `corners` is cleared first.
void triangulateLoop(const Segment& segment, const Face& face, std::vector<std::uint32_t>& corners);

// Maps whole-number positions to vertex indices of one segment, appending a vertex for a
// position not seen yet. Starts from the segment's vertices (the first index of a repeated one).
class VertexIndex {
public:
    explicit VertexIndex(Segment& segment);
    std::uint32_t operator()(const GridPoint& position);

private:
    Segment& segment_;
    std::map<GridPoint, std::uint32_t> indices_;
};

// a, every grid line 16k + 8 strictly between a and b, then b.
std::vector<std::int32_t> tileCuts(std::int32_t a, std::int32_t b);

// Appends a solid, walkable face, its loop reversed when it would face away from `normal`.
void addFace(Segment& segment, std::vector<std::uint32_t> loop, const Point& normal, std::uint16_t texture);

// Keeps the vertices some loop uses, in their order, and renumbers the loops.
void dropUnusedVertices(Segment& segment);

} // namespace KRMapSegment
