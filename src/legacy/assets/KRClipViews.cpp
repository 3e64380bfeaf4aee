#include "legacy/assets/KRClipViews.h"

#include "legacy/KRAnimation.h"

#include <algorithm>

KRGaitTable::FrameSource krFrameSourceOf(const KRAnimation& clip)
{
    KRGaitTable::FrameSource source;
    const int vertices = clip.getVertexCount();
    const int frames = clip.getFrameCount();
    if (vertices < 1 || frames < 1 || clip.data().size() < static_cast<std::size_t>(frames) * vertices * 3) {
        return source;
    }
    source.vertexCount = vertices;
    source.frameCount = frames;
    const std::int16_t* data = clip.data().data();
    source.position = [data, vertices](int frame, int vertex) {
        const std::size_t i = (static_cast<std::size_t>(frame) * vertices + vertex) * 3;
        return glm::vec3(data[i], data[i + 1], data[i + 2]) / 8.0f;
    };
    return source;
}

KRCarSkeleton::ClipSource krClipSourceOf(const std::string& name, const KRAnimation& clip)
{
    const KRGaitTable::FrameSource frames = krFrameSourceOf(clip);
    return KRCarSkeleton::ClipSource{name, frames.frameCount, frames.position};
}

std::vector<glm::vec3> krBindPositionsOf(const KRAnimation& clip)
{
    std::vector<glm::vec3> positions;
    positions.reserve(clip.originalVertices().size());
    for (const CarVertex& v : clip.originalVertices()) {
        positions.emplace_back(2.0f * v.x, 2.0f * v.y, 2.0f * v.z);
    }
    return positions;
}

KRCarSkeleton::ClipSource krBindSourceOf(const KRAnimation& clip)
{
    auto positions = std::make_shared<std::vector<glm::vec3>>(krBindPositionsOf(clip));
    return KRCarSkeleton::ClipSource{"bind", 1, [positions](int, int vertex) { return (*positions)[vertex]; }};
}

std::vector<std::uint32_t> krTriangleListOf(const KRAnimation& clip)
{
    std::vector<std::uint32_t> triangles;
    const int vertices = clip.getVertexCount();
    for (const CarFace& face : clip.faces()) {
        if (std::all_of(std::begin(face.v), std::end(face.v), [vertices](std::int32_t v) { return v >= 0 && v < vertices; })) {
            triangles.insert(triangles.end(), {std::uint32_t(face.v[0]), std::uint32_t(face.v[1]), std::uint32_t(face.v[2])});
        }
    }
    return triangles;
}
