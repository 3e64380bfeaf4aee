#include "support/LegacyCarWriter.h"

#include "support/TempDirectory.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <glm/vec2.hpp>

namespace krtest {

const int kBoxFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

std::vector<glm::vec3> boxCorners(glm::vec3 low, glm::vec3 high)
{
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
    }
    return corners;
}

void putInt32(std::string& out, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    }
}

void putInt16(std::string& out, std::int16_t value)
{
    const auto u = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

void putFloat(std::string& out, float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(out, bits);
}

void putFaceRecord(std::string& out, const LegacyFace& face)
{
    putInt32(out, face.a);
    putInt32(out, face.b);
    putInt32(out, face.c);
    for (int u : face.u) {
        putInt32(out, u);
    }
    for (int v : face.v) {
        putInt32(out, v);
    }
    putInt16(out, static_cast<std::int16_t>(face.flags));
    out.append(26, '\0');
}

void putVertexRecord(std::string& out, const LegacyVertex& vertex)
{
    putFloat(out, vertex.position.x);
    putFloat(out, vertex.position.y);
    putFloat(out, vertex.position.z);
    putInt16(out, vertex.owner);
    putInt16(out, vertex.hide);
}

namespace {

void putName(std::string& out, const std::string& name)
{
    std::string field = name.substr(0, 32);
    field.resize(32, '\0');
    out += field;
}

constexpr float kHipY = 20.0f;
constexpr float kLegLength = 20.0f;

// A leg hanging from its hip at x, turned by angle degrees about the x axis.
std::vector<glm::vec3> legCorners(float x, float angleDeg)
{
    const float a = angleDeg * 3.14159265f / 180.0f;
    std::vector<glm::vec3> corners = boxCorners({x - 2, kHipY - kLegLength, -2}, {x + 2, kHipY, 2});
    for (glm::vec3& p : corners) {
        const float dy = p.y - kHipY, dz = p.z;
        p = {p.x, kHipY + dy * std::cos(a) - dz * std::sin(a), dy * std::sin(a) + dz * std::cos(a)};
    }
    return corners;
}

} // namespace

std::vector<glm::vec3> LegacyCarWriter::rigidBodyPose(float leftLegDeg, float rightLegDeg, float lift)
{
    std::vector<glm::vec3> pose = boxCorners({-8, kHipY, -12}, {8, kHipY + 10, 12});
    for (const glm::vec3& p : legCorners(-5, leftLegDeg)) {
        pose.push_back(p);
    }
    for (const glm::vec3& p : legCorners(5, rightLegDeg)) {
        pose.push_back(p);
    }
    for (glm::vec3& p : pose) {
        p.y += lift;
    }
    return pose;
}

LegacyCarWriter LegacyCarWriter::celestialDisc(float halfSize, std::uint16_t texel)
{
    LegacyCarWriter writer;
    writer.name("Disc");
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        writer.vertex(glm::vec3(corner * halfSize, 0.0f));
    }
    writer.face(LegacyFace{0, 1, 2, 0, {0, 255, 255}, {0, 0, 255}});
    writer.face(LegacyFace{0, 2, 3, 0, {0, 255, 0}, {0, 255, 255}});
    return writer.texture(256, texel);
}

LegacyCarWriter LegacyCarWriter::rigidBody()
{
    LegacyCarWriter writer;
    writer.name("RigidBody");
    const std::vector<glm::vec3> bind = rigidBodyPose(0, 0);
    for (int part = 0; part < 3; ++part) {
        const int first = writer.vertexCount();
        for (int i = 0; i < 8; ++i) {
            writer.vertex(bind[part * 8 + i], static_cast<std::int16_t>(part));
        }
        for (const auto& f : kBoxFaces) {
            LegacyFace face{first + f[0], first + f[1], first + f[2], static_cast<std::uint16_t>(part == 0 ? 0x10 : 0), {0, 128, 255}, {0, 64, 127}};
            writer.face(face);
        }
    }
    writer.texture(128, 0x7FFF);
    std::vector<std::vector<glm::vec3>> idle, walk, run;
    for (int f = 0; f < 4; ++f) {
        idle.push_back(rigidBodyPose(0, 0, f % 2 ? 0.5f : 0.0f));
    }
    for (int f = 0; f < 16; ++f) {
        const float swing = 30.0f * std::sin(f * 2.0f * 3.14159265f / 16.0f);
        walk.push_back(rigidBodyPose(swing, -swing));
        run.push_back(rigidBodyPose(1.5f * swing, -1.5f * swing));
    }
    std::vector<std::int16_t> tone(64);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(1000 * std::sin(i * 0.3));
    }
    writer.animation("IDLE", 10, idle, 0).animation("WALK", 16, walk, 1).animation("RUN", 20, run, 2);
    writer.sound("Idle", tone).sound("Step", tone).sound("Roar", tone);
    return writer;
}

LegacyCarWriter& LegacyCarWriter::name(const std::string& modelName)
{
    m_name = modelName;
    return *this;
}

LegacyCarWriter& LegacyCarWriter::animation(const std::string& clipName, int kps, const std::vector<std::vector<glm::vec3>>& frames,
                                            int soundIndex)
{
    Animation animation{clipName, kps, {}, static_cast<int>(frames.size()), soundIndex};
    for (const auto& frame : frames) {
        if (frame.size() != vertices().size()) {
            throw std::invalid_argument("LegacyCarWriter: a frame needs one position per vertex");
        }
        for (const glm::vec3& p : frame) {
            for (int axis = 0; axis < 3; ++axis) {
                animation.data.push_back(static_cast<std::int16_t>(std::lround(16.0f * p[axis])));
            }
        }
    }
    m_animations.push_back(std::move(animation));
    return *this;
}

LegacyCarWriter& LegacyCarWriter::sound(const std::string& soundName, const std::vector<std::int16_t>& samples)
{
    m_sounds.push_back({soundName, samples});
    return *this;
}

LegacyCarWriter& LegacyCarWriter::withoutSoundTable()
{
    m_soundTable = false;
    return *this;
}

LegacyCarWriter& LegacyCarWriter::headerCount(const std::string& field, std::int32_t value)
{
    if (field == "animations") {
        m_animationCount = value;
    } else if (field == "sounds") {
        m_soundCount = value;
    } else if (field == "vertices") {
        m_vertexCount = value;
    } else if (field == "faces") {
        m_faceCount = value;
    } else if (field == "texture") {
        m_textureBytes = value;
    } else {
        throw std::invalid_argument("LegacyCarWriter: no header count " + field);
    }
    return *this;
}

std::string LegacyCarWriter::bytes() const
{
    std::string out;
    putName(out, m_name);
    putInt32(out, m_animationCount.value_or(static_cast<std::int32_t>(m_animations.size())));
    putInt32(out, m_soundCount.value_or(static_cast<std::int32_t>(m_sounds.size())));
    putInt32(out, m_vertexCount.value_or(vertexCount()));
    putInt32(out, m_faceCount.value_or(faceCount()));
    putInt32(out, m_textureBytes.value_or(textureBytes()));
    putFaces(out);
    putVertices(out);
    putTexture(out);
    for (const Animation& animation : m_animations) {
        putName(out, animation.name);
        putInt32(out, animation.kps);
        putInt32(out, animation.frames);
        for (std::int16_t value : animation.data) {
            putInt16(out, value);
        }
    }
    for (const Sound& sound : m_sounds) {
        putName(out, sound.name);
        putInt32(out, static_cast<std::int32_t>(sound.samples.size() * 2));
        for (std::int16_t sample : sound.samples) {
            putInt16(out, sample);
        }
    }
    if (m_soundTable) {
        for (const Animation& animation : m_animations) {
            putInt32(out, animation.soundIndex);
        }
    }
    return out;
}

std::filesystem::path LegacyCarWriter::writeTo(const std::filesystem::path& path, std::size_t dropLast) const
{
    std::string content = bytes();
    content.resize(content.size() - std::min(dropLast, content.size()));
    writeFile(path, content);
    return path;
}

} // namespace krtest
