// Authored map segments: solid geometry (bridge decks, ledges, stairs, walls) placed on top of
// a legacy map, stored as whole-number vertices and textured polygonal faces, and their JSON form.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace KRMapSegment {

enum class Projection : std::uint8_t { Auto = 0, Top = 1, Wall = 2 };

enum FaceFlag : std::uint8_t { Solid = 1, Walkable = 2, DoubleSided = 4 };

struct Face {
    std::vector<std::uint32_t> loop;    // indices into the segment's vertices, around the polygon
    std::uint16_t texture = 0;          // layer of the map's terrain texture array
    std::uint8_t rotation = 0;          // quarter turns of the texture (low two bits)
    Projection projection = Projection::Auto;
    std::uint8_t flags = Solid | Walkable;
    bool altDiagonal = false;           // split a quad along its other diagonal

    bool operator==(const Face&) const = default;
};

struct Segment {
    std::string name;                                 // the author's label, may be empty
    std::vector<std::array<std::int32_t, 3>> vertices; // corner points in world units, y up
    std::vector<Face> faces;

    bool operator==(const Segment&) const = default;
};

// Reads a segments array; every problem drops the smallest unit holding it and is appended
// to `problems` (when given) as one line. Never throws for bad content.
std::vector<Segment> fromJson(const nlohmann::json& value, std::vector<std::string>* problems);
// The JSON array that fromJson reads back to the same segments.
nlohmann::json toJson(const std::vector<Segment>& segments);

} // namespace KRMapSegment
