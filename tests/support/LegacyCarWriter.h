// Builds small legacy .CAR model files for tests: vertices, faces, a texture, animations,
// sounds and the animation sound table, each added by a chained call. rigidBody() gives a
// ready creature: a box torso on two box legs that swing in IDLE, WALK and RUN, with sounds.
#pragma once
#include "support/LegacyMeshWriter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace krtest {

class LegacyCarWriter : public LegacyMeshWriter<LegacyCarWriter> {
public:
    // A creature with owners 0 (torso), 1 and 2 (legs) and clips IDLE, WALK and RUN bound to
    // the sounds "Idle", "Step" and "Roar".
    static LegacyCarWriter rigidBody();
    // One animation frame of the rigid body: the legs turned about their hips by these angles (degrees).
    static std::vector<glm::vec3> rigidBodyPose(float leftLegDeg, float rightLegDeg, float lift = 0.0f);
    // A sun or moon model: a flat square of two faces in the x-y plane, halfSize legacy units from
    // its centre to each side, textured in one colour (16-bit texel).
    static LegacyCarWriter celestialDisc(float halfSize, std::uint16_t texel = 0xFFFF);

    // The 32-byte name field as given (a 32-character name leaves no terminating NUL).
    LegacyCarWriter& name(const std::string& modelName);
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
    std::vector<Animation> m_animations;
    std::vector<Sound> m_sounds;
    bool m_soundTable = true;
    std::optional<std::int32_t> m_animationCount, m_soundCount, m_vertexCount, m_faceCount, m_textureBytes;
};

} // namespace krtest
