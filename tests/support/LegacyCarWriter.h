// Builds small legacy .CAR model files for tests: vertices, faces, a texture, animations,
// sounds and the animation sound table, each added by a chained call. rigidBody() gives a
// ready creature: a box torso on two box legs that swing in IDLE, WALK and RUN, with sounds.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace krtest {

struct LegacyFace {
    int a = 0, b = 0, c = 0;
    std::uint16_t flags = 0;
    int u[3] = {0, 0, 0};   // texel columns
    int v[3] = {0, 0, 0};   // texel rows
};

struct LegacyVertex {
    glm::vec3 position{0.0f};   // legacy model units (the loader doubles them)
    std::int16_t owner = 0;
    std::int16_t hide = 0;
};

class LegacyCarWriter {
public:
    // A creature with owners 0 (torso), 1 and 2 (legs) and clips IDLE, WALK and RUN bound to
    // the sounds "Idle", "Step" and "Roar".
    static LegacyCarWriter rigidBody();
    // One animation frame of the rigid body: the legs turned about their hips by these angles (degrees).
    static std::vector<glm::vec3> rigidBodyPose(float leftLegDeg, float rightLegDeg, float lift = 0.0f);

    // The 32-byte name field as given (a 32-character name leaves no terminating NUL).
    LegacyCarWriter& name(const std::string& modelName);
    LegacyCarWriter& vertex(glm::vec3 position, std::int16_t owner = 0, std::int16_t hide = 0);
    LegacyCarWriter& face(LegacyFace face);
    LegacyCarWriter& face(int a, int b, int c, std::uint16_t flags = 0);
    // A box of 8 vertices and 12 faces with one owner.
    LegacyCarWriter& box(glm::vec3 low, glm::vec3 high, std::int16_t owner, std::uint16_t flags = 0);
    // Texture of rows × 256 texels, every texel the given value.
    LegacyCarWriter& texture(int rows, std::uint16_t texel = 0xFFFF);
    // An animation; every frame lists one legacy-unit position per vertex (stored × 16).
    LegacyCarWriter& animation(const std::string& clipName, int kps, const std::vector<std::vector<glm::vec3>>& frames,
                               int soundIndex = -1);
    // A sound of 16-bit samples (a record of length 0 when empty).
    LegacyCarWriter& sound(const std::string& soundName, const std::vector<std::int16_t>& samples);
    // Leaves the animation sound table out (only readable when there are no sounds).
    LegacyCarWriter& withoutSoundTable();
    // Writes this number in place of the real count in the header ("animations", "sounds",
    // "vertices", "faces", "texture").
    LegacyCarWriter& headerCount(const std::string& field, std::int32_t value);

    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    int faceCount() const { return static_cast<int>(m_faces.size()); }
    const std::vector<LegacyVertex>& vertices() const { return m_vertices; }

    std::string bytes() const;
    std::filesystem::path writeTo(const std::filesystem::path& path, std::size_t dropLast = 0) const;

private:
    struct Animation {
        std::string name;
        int kps;
        std::vector<std::int16_t> data;
        int frames;
        int soundIndex;
    };
    struct Sound {
        std::string name;
        std::vector<std::int16_t> samples;
    };

    std::string m_name = "TestModel";
    std::vector<LegacyVertex> m_vertices;
    std::vector<LegacyFace> m_faces;
    std::vector<std::uint16_t> m_texture;
    std::vector<Animation> m_animations;
    std::vector<Sound> m_sounds;
    bool m_soundTable = true;
    std::optional<std::int32_t> m_animationCount, m_soundCount, m_vertexCount, m_faceCount, m_textureBytes;
};

// Appends little-endian values to a byte string (shared by the legacy writers).
void putInt32(std::string& out, std::int32_t value);
void putInt16(std::string& out, std::int16_t value);
void putFloat(std::string& out, float value);
void putFaceRecord(std::string& out, const LegacyFace& face);
void putVertexRecord(std::string& out, const LegacyVertex& vertex);

} // namespace krtest
