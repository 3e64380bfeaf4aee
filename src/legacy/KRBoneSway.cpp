#include "legacy/KRBoneSway.h"

#include "rhi/KRRhiDevice.h"
#include "legacy/RscSubObject.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr std::uint16_t kLeafCardFlags = 0x0001 | 0x0004;

bool nameHas(const std::string& name, const char* word)
{
    return name.find(word) != std::string::npos;
}

bool nameHasAny(const std::string& name, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return nameHas(name, word); });
}

KRBoneSway::Kind classify(const KRBoneSway::Part& part)
{
    std::string lower = part.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (nameHasAny(lower, {"leaf", "list", "grass", "frond", "card"})) {
        return KRBoneSway::Leaf;
    }
    if (nameHasAny(lower, {"stvol", "branch", "twig"})) {
        return KRBoneSway::Branch;
    }
    if (nameHas(lower, "body") || nameHasAny(lower, {"trunk", "circle", "stem", "root"}) || part.vertexCount == 0) {
        return KRBoneSway::Trunk;
    }
    if (part.leafShare > 0.5f) {
        return KRBoneSway::Leaf;
    }
    return part.parent < 0 ? KRBoneSway::Trunk : KRBoneSway::Branch;
}

const char* kindName(std::int32_t kind)
{
    switch (kind) {
    case KRBoneSway::Branch:
        return "branch";
    case KRBoneSway::Leaf:
        return "leaf";
    default:
        return "trunk";
    }
}

// A pivot component as a whole number, truncated; far-off and NaN values are held in range.
long long wholeUnits(float value)
{
    if (!(std::abs(value) < 1e15f)) {
        return std::isnan(value) ? 0 : (value < 0 ? -1000000000000000LL : 1000000000000000LL);
    }
    return static_cast<long long>(value);
}

} // namespace

KRBoneSway KRBoneSway::build(const std::vector<RscSubObject>& subObjects, const std::vector<CarVertex>& vertices,
                             const std::vector<CarFace>& faces)
{
    KRBoneSway rig;
    const int count = static_cast<int>(subObjects.size());
    if (count < 2 || count > kMostParts || vertices.empty()) {
        return rig;
    }
    rig.parts.resize(subObjects.size());
    rig.vertexPart.reserve(vertices.size());
    for (const CarVertex& vertex : vertices) {
        const int part = (vertex.owner >= 0 && vertex.owner < count) ? vertex.owner : 0;
        rig.vertexPart.push_back(part);
        ++rig.parts[part].vertexCount;
    }
    rig.countFaces(faces);
    for (int i = 0; i < count; ++i) {
        Part& part = rig.parts[i];
        part.name = subObjects[i].name;
        part.pivot = subObjects[i].pivot;
        const int parent = subObjects[i].parent;
        part.parent = (parent != i && parent >= 0 && parent < count) ? parent : -1;
    }
    for (Part& part : rig.parts) {
        part.kind = classify(part);
    }
    rig.breakParentCycles();
    for (const Part& part : rig.parts) {
        rig.pivots.emplace_back(part.pivot, static_cast<float>(part.kind));
        rig.parents.push_back(part.parent);
    }
    return rig;
}

void KRBoneSway::countFaces(const std::vector<CarFace>& faces)
{
    std::vector<int> counted(parts.size(), 0), leafy(parts.size(), 0);
    for (const CarFace& face : faces) {
        const std::int32_t first = face.v[0];
        if (first < 0 || static_cast<std::size_t>(first) >= vertexPart.size()) {
            continue;
        }
        const int part = vertexPart[first];
        ++counted[part];
        if ((face.flags & kLeafCardFlags) == kLeafCardFlags) {
            ++leafy[part];
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].leafShare = counted[i] > 0 ? static_cast<float>(leafy[i]) / static_cast<float>(counted[i]) : 0.0f;
    }
}

void KRBoneSway::breakParentCycles()
{
    const int count = static_cast<int>(parts.size());
    for (Part& part : parts) {
        int current = part.parent;
        int steps = 0;
        while (current >= 0 && steps < count) {
            current = parts[current].parent;
            ++steps;
        }
        if (current >= 0) {
            part.parent = -1;
        }
    }
}

int KRBoneSway::boneOfVertex(int vertex) const
{
    return (vertex < 0 || static_cast<std::size_t>(vertex) >= vertexPart.size()) ? 0 : vertexPart[vertex];
}

void KRBoneSway::uploadTo(KRRhiShaderProgram& program) const
{
    const int count = static_cast<int>(parts.size());
    program.setInt("uBoneCount", count);
    if (count > 0) {
        program.setVec4Array("uBonePivot", pivots.data(), count);
        program.setIntArray("uBoneParent", parents.data(), count);
    }
}

std::string KRBoneSway::describe() const
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        text += "    [" + std::to_string(i) + "] " + part.name + "  " + kindName(part.kind) + "  parent " +
                std::to_string(part.parent) + "  verts " + std::to_string(part.vertexCount) + "  pivot (" +
                std::to_string(wholeUnits(part.pivot.x)) + ", " + std::to_string(wholeUnits(part.pivot.y)) + ", " +
                std::to_string(wholeUnits(part.pivot.z)) + ")\n";
    }
    return text;
}

std::string KRBoneSway::summary() const
{
    int kinds[3] = {0, 0, 0};
    int hung = 0;
    for (const Part& part : parts) {
        ++kinds[std::clamp(part.kind, 0, 2)];
        hung += part.parent >= 0 ? 1 : 0;
    }
    return std::to_string(parts.size()) + " parts: trunk " + std::to_string(kinds[Trunk]) + ", branch " +
           std::to_string(kinds[Branch]) + ", leaf " + std::to_string(kinds[Leaf]) + ", " + std::to_string(hung) +
           " hung from a parent";
}
