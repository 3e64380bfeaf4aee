#include "ai/KRRaycastSceneSnapshot.h"

#include "legacy/KRByteCursor.h"
#include "player/core/Transform.h"
#include "world/core/KRGeometry.h"

#include <bit>
#include <iomanip>
#include <numbers>
#include <sstream>

#include <glm/geometric.hpp>

namespace {

constexpr float kModelUnitsPerWorldUnit = 16.0f;
constexpr std::int32_t kFormatVersion = 1;

class ByteWriter {
public:
    void u8(std::uint8_t value) { bytes.push_back(value); }
    void u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    void u64(std::uint64_t value)
    {
        u32(static_cast<std::uint32_t>(value));
        u32(static_cast<std::uint32_t>(value >> 32));
    }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
    void f64(double value) { u64(std::bit_cast<std::uint64_t>(value)); }
    void vec3(const glm::vec3& value)
    {
        f32(value.x);
        f32(value.y);
        f32(value.z);
    }
    void text(const std::string& value)
    {
        i32(static_cast<std::int32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    }

    std::vector<std::uint8_t> bytes;
};

glm::vec3 readVec3(KRByteCursor& in, const char* what)
{
    const float x = in.getFloat(what);
    const float y = in.getFloat(what);
    return {x, y, in.getFloat(what)};
}

std::uint64_t readU64(KRByteCursor& in, const char* what)
{
    const std::uint64_t low = in.getUint32(what);
    return low | static_cast<std::uint64_t>(in.getUint32(what)) << 32;
}

std::string readText(KRByteCursor& in, const char* what)
{
    const std::int32_t length = in.getInt32(what);
    if (!in.checkCount(length, 1, what)) return {};
    const std::span<const std::uint8_t> bytes = in.getBytes(static_cast<std::size_t>(length), what);
    return {bytes.begin(), bytes.end()};
}

std::string vec3Text(const glm::vec3& v)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

} // namespace

glm::vec3 KRRaycastSceneSnapshot::renderRotation() const
{
    return {pitch, yaw + std::numbers::pi_v<float>, -roll};
}

glm::mat4 KRRaycastSceneSnapshot::inverseRotation() const
{
    return Transform::BuildInverseRotationYXZ(renderRotation());
}

glm::vec3 KRRaycastSceneSnapshot::worldToLocal(const glm::vec3& world) const
{
    return glm::vec3(inverseRotation() * glm::vec4(kModelUnitsPerWorldUnit * (world - position), 1.0f));
}

glm::vec3 KRRaycastSceneSnapshot::localToWorld(const glm::vec3& local) const
{
    const glm::mat4 rotation = Transform::BuildModelMatrixYXZ(glm::vec3(0.0f), renderRotation(), glm::vec3(1.0f));
    return glm::vec3(rotation * glm::vec4(local, 1.0f)) / kModelUnitsPerWorldUnit + position;
}

void KRRaycastSceneSnapshot::getRayInLocalSpace(glm::vec3& origin, glm::vec3& direction) const
{
    origin = worldToLocal(rayOrigin);
    direction = glm::normalize(glm::vec3(inverseRotation() * glm::vec4(rayDirection, 0.0f)));
}

bool KRRaycastSceneSnapshot::recalculateHit(const std::shared_ptr<KRGeometry>& geometry,
                                            const std::weak_ptr<KRAnimation>& animation,
                                            RaycastResultSnapshot& result) const
{
    result = RaycastResultSnapshot{};
    if (!geometry) return false;
    geometry->ComputeAnimatedVerticesForHitDetectionWithBend(animation, frameA, frameB, blend, scale, bodyBend, pitchBend);
    glm::vec3 origin, direction;
    getRayInLocalSpace(origin, direction);
    const TriangleRayHit cast = geometry->raycastTriangles(origin, direction, maxDistance * kModelUnitsPerWorldUnit);
    result.hasHit = cast.hit;
    if (cast.hit) {
        result.localHit = cast.point;
        result.worldHit = localToWorld(cast.point);
        result.normal = cast.normal;
        result.distance = cast.distance / kModelUnitsPerWorldUnit;
        result.faceIndex = cast.triangle;
        result.flags = cast.faceFlags;
        result.u = cast.u;
        result.v = cast.v;
    }
    return result.hasHit;
}

std::vector<glm::vec3> KRRaycastSceneSnapshot::getAnimatedVerticesLocal(const std::shared_ptr<KRGeometry>& geometry,
                                                                        const std::weak_ptr<KRAnimation>& animation) const
{
    if (!geometry) return {};
    geometry->ComputeAnimatedVerticesForHitDetectionWithBend(animation, frameA, frameB, blend, scale, bodyBend, pitchBend);
    std::vector<glm::vec3> positions;
    positions.reserve(geometry->GetVertices().size());
    for (const Vertex& vertex : geometry->GetVertices()) positions.push_back(vertex.position);
    return positions;
}

std::vector<glm::vec3> KRRaycastSceneSnapshot::getAnimatedVerticesWorld(const std::shared_ptr<KRGeometry>& geometry,
                                                                        const std::weak_ptr<KRAnimation>& animation) const
{
    std::vector<glm::vec3> positions = getAnimatedVerticesLocal(geometry, animation);
    for (glm::vec3& position : positions) position = localToWorld(position);
    return positions;
}

std::string KRRaycastSceneSnapshot::toDebugString() const
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(3);
    out << "=== RAYCAST SCENE SNAPSHOT ===\n";
    out << "Character: " << characterName << " (entity " << entityId << ")\n";
    out << "Capture time: " << captureTime << "\n\n";
    out << "-- POSE --\n";
    out << "Position: " << vec3Text(position) << "\n";
    out << "Yaw: " << yaw << " (render: " << yaw + std::numbers::pi_v<float> << ")\n";
    out << "Pitch: " << pitch << ", Roll: " << roll << "\n";
    out << "Scale: " << scale << "\n";
    out << "Animation: " << animationName << " [" << frameA << " -> " << frameB << " @ " << blend << "]\n";
    out << "Body bend: " << bodyBend << ", Pitch bend: " << pitchBend << "\n\n";
    out << "-- RAY --\n";
    out << "Origin: " << vec3Text(rayOrigin) << "\n";
    out << "Direction: " << vec3Text(rayDirection) << "\n";
    out << "Max distance: " << maxDistance << "\n\n";
    out << "-- RESULT --\n";
    out << "Has hit: " << (hasHit ? "YES" : "NO") << "\n";
    if (hasHit) {
        out << "World hit: " << vec3Text(worldHit) << "\n";
        out << "Local hit: " << vec3Text(localHit) << "\n";
        out << "Normal: " << vec3Text(normal) << "\n";
        out << "Distance: " << distance << "\n";
        out << "Face index: " << faceIndex << ", Flags: 0x" << std::hex << flags << std::dec << "\n";
        out << "Barycentric: u=" << u << ", v=" << v << "\n";
    }
    return out.str();
}

std::vector<std::uint8_t> KRRaycastSceneSnapshot::serialize() const
{
    ByteWriter out;
    out.i32(kFormatVersion);
    out.vec3(position);
    out.f32(yaw);
    out.f32(pitch);
    out.f32(roll);
    out.f32(scale);
    out.i32(frameA);
    out.i32(frameB);
    out.f32(blend);
    out.text(animationName);
    out.f32(bodyBend);
    out.f32(pitchBend);
    out.vec3(rayOrigin);
    out.vec3(rayDirection);
    out.f32(maxDistance);
    out.u8(hasHit ? 1 : 0);
    out.vec3(worldHit);
    out.vec3(localHit);
    out.vec3(normal);
    out.f32(distance);
    out.i32(faceIndex);
    out.u32(flags);
    out.f32(u);
    out.f32(v);
    out.f64(captureTime);
    out.text(characterName);
    out.u64(entityId);
    return std::move(out.bytes);
}

std::optional<KRRaycastSceneSnapshot> KRRaycastSceneSnapshot::deserialize(std::span<const std::uint8_t> bytes)
{
    KRByteCursor in(bytes, "raycast snapshot");
    KRRaycastSceneSnapshot s;
    in.getInt32("version");
    s.position = readVec3(in, "position");
    s.yaw = in.getFloat("yaw");
    s.pitch = in.getFloat("pitch");
    s.roll = in.getFloat("roll");
    s.scale = in.getFloat("scale");
    s.frameA = in.getInt32("frame A");
    s.frameB = in.getInt32("frame B");
    s.blend = in.getFloat("blend");
    s.animationName = readText(in, "animation name");
    s.bodyBend = in.getFloat("body bend");
    s.pitchBend = in.getFloat("pitch bend");
    s.rayOrigin = readVec3(in, "ray origin");
    s.rayDirection = readVec3(in, "ray direction");
    s.maxDistance = in.getFloat("max distance");
    s.hasHit = in.getUint8("has hit") != 0;
    s.worldHit = readVec3(in, "world hit");
    s.localHit = readVec3(in, "local hit");
    s.normal = readVec3(in, "normal");
    s.distance = in.getFloat("distance");
    s.faceIndex = in.getInt32("face index");
    s.flags = in.getUint32("flags");
    s.u = in.getFloat("u");
    s.v = in.getFloat("v");
    s.captureTime = std::bit_cast<double>(readU64(in, "capture time"));
    s.characterName = readText(in, "character name");
    s.entityId = readU64(in, "entity id");
    if (!in.ok()) return std::nullopt;
    return s;
}
