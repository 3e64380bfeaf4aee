#include "world/core/KRMapSegment.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace KRMapSegment {
namespace {

struct FlagName {
    const char* word;
    std::uint8_t bit;
};
constexpr FlagName kFlagNames[] = {{"solid", Solid}, {"walkable", Walkable}, {"doubleSided", DoubleSided}};

// Copied from a reference: g++ 12 at -O3 misreads moving in a string made from a long literal as overflowing.
void report(std::vector<std::string>* problems, const std::string& line)
{
    if (problems) problems->push_back(line);
}

bool isWhole(const json& value)
{
    return value.is_number_integer();
}

bool readVertex(const json& value, std::array<std::int32_t, 3>& vertex)
{
    if (!value.is_array() || value.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!isWhole(value[i])) return false;
        vertex[i] = static_cast<std::int32_t>(value[i].get<std::int64_t>());
    }
    return true;
}

bool readLoop(const json& loop, std::size_t vertexCount, std::vector<std::uint32_t>& out)
{
    for (const json& entry : loop) {
        if (!isWhole(entry)) return false;
        if (entry.is_number_unsigned()) {
            if (entry.get<std::uint64_t>() >= vertexCount) return false;
        } else {
            const std::int64_t index = entry.get<std::int64_t>();
            if (index < 0 || static_cast<std::uint64_t>(index) >= vertexCount) return false;
        }
        out.push_back(static_cast<std::uint32_t>(entry.get<std::uint64_t>()));
    }
    return out.size() >= 3;
}

void readProjection(const json& face, Face& out, const std::string& path, std::vector<std::string>* problems)
{
    auto it = face.find("projection");
    if (it == face.end() || !it->is_string()) return;
    const std::string word = it->get<std::string>();
    if (word == "auto") out.projection = Projection::Auto;
    else if (word == "top") out.projection = Projection::Top;
    else if (word == "wall") out.projection = Projection::Wall;
    else report(problems, path + ": unknown projection \"" + word + "\", using auto");
}

void readFlags(const json& face, Face& out, const std::string& path, std::vector<std::string>* problems)
{
    auto it = face.find("flags");
    if (it == face.end() || !it->is_array()) return;
    out.flags = 0;
    for (const json& entry : *it) {
        const std::string word = entry.is_string() ? entry.get<std::string>() : std::string();
        auto known = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                  [&](const FlagName& f) { return word == f.word; });
        if (known == std::end(kFlagNames)) report(problems, path + ": unknown flag \"" + word + "\", ignored");
        else out.flags |= known->bit;
    }
}

bool readFace(const json& value, std::size_t vertexCount, const std::string& path, Face& out,
              std::vector<std::string>* problems)
{
    if (!value.is_object() || !value.contains("loop") || !value["loop"].is_array()) {
        report(problems, path + ": no loop, dropped");
        return false;
    }
    if (!readLoop(value["loop"], vertexCount, out.loop)) {
        report(problems, path + ": names a vertex that does not exist, dropped");
        return false;
    }
    if (auto it = value.find("texture"); it != value.end() && isWhole(*it)) {
        const std::int64_t t = it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 65535))
                                                        : it->get<std::int64_t>();
        out.texture = static_cast<std::uint16_t>(std::clamp<std::int64_t>(t, 0, 65535));
    }
    if (auto it = value.find("rotation"); it != value.end() && isWhole(*it))
        out.rotation = static_cast<std::uint8_t>(static_cast<std::uint32_t>(it->get<std::int64_t>()) & 3u);
    readProjection(value, out, path, problems);
    readFlags(value, out, path, problems);
    if (auto it = value.find("altDiagonal"); it != value.end() && it->is_boolean()) out.altDiagonal = it->get<bool>();
    return true;
}

bool readSegment(const json& value, const std::string& path, Segment& out, std::vector<std::string>* problems)
{
    if (!value.is_object()) {
        report(problems, path + ": not an object, skipped");
        return false;
    }
    auto vertices = value.find("vertices");
    if (vertices == value.end() || !vertices->is_array()) {
        report(problems, path + ": no vertices, skipped");
        return false;
    }
    if (auto name = value.find("name"); name != value.end() && name->is_string()) out.name = name->get<std::string>();
    for (const json& entry : *vertices) {
        std::array<std::int32_t, 3> vertex{};
        if (!readVertex(entry, vertex)) {
            report(problems, path + ": a vertex is not three whole numbers, skipped");
            return false;
        }
        out.vertices.push_back(vertex);
    }
    auto faces = value.find("faces");
    if (faces == value.end() || !faces->is_array()) return true;
    for (std::size_t j = 0; j < faces->size(); ++j) {
        Face face;
        if (readFace((*faces)[j], out.vertices.size(), path + ".faces[" + std::to_string(j) + "]", face, problems))
            out.faces.push_back(std::move(face));
    }
    return true;
}

json faceToJson(const Face& face)
{
    json out = {{"loop", face.loop}, {"texture", face.texture}};
    if (face.rotation & 3u) out["rotation"] = face.rotation & 3u;
    if (face.projection == Projection::Top) out["projection"] = "top";
    if (face.projection == Projection::Wall) out["projection"] = "wall";
    if (face.flags != (Solid | Walkable)) {
        json flags = json::array();
        for (const FlagName& f : kFlagNames)
            if (face.flags & f.bit) flags.push_back(f.word);
        out["flags"] = std::move(flags);
    }
    if (face.altDiagonal) out["altDiagonal"] = true;
    return out;
}

} // namespace

std::vector<Segment> fromJson(const json& value, std::vector<std::string>* problems)
{
    std::vector<Segment> segments;
    if (value.is_null()) return segments;
    if (!value.is_array()) {
        report(problems, "segments: expected an array");
        return segments;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        Segment segment;
        if (readSegment(value[i], "segments[" + std::to_string(i) + "]", segment, problems))
            segments.push_back(std::move(segment));
    }
    return segments;
}

json toJson(const std::vector<Segment>& segments)
{
    json out = json::array();
    for (const Segment& segment : segments) {
        json entry;
        if (!segment.name.empty()) entry["name"] = segment.name;
        entry["vertices"] = segment.vertices;
        json faces = json::array();
        for (const Face& face : segment.faces) faces.push_back(faceToJson(face));
        entry["faces"] = std::move(faces);
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace KRMapSegment
