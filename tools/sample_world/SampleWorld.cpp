#include "SampleWorld.h"

#include "FogFieldImages.h"

#include "support/LegacyCarWriter.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <system_error>

namespace {

constexpr int kSmallMapType = 4;   // 256 tiles a side, second-game layout

std::uint16_t legacyColour(int red, int green, int blue)
{
    return static_cast<std::uint16_t>((red & 31) << 10 | (green & 31) << 5 | (blue & 31));
}

// A 128 × 128 terrain texture: a base colour with a soft generated speckle.
std::vector<std::uint16_t> speckled(int red, int green, int blue, int seed)
{
    std::vector<std::uint16_t> texels(128 * 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int noise = ((x * 7 + y * 13 + seed) * 2654435761u >> 28) % 4 - 2;
            texels[static_cast<std::size_t>(y * 128 + x)] = legacyColour(red + noise, green + noise, blue + noise);
        }
    }
    return texels;
}

std::vector<std::int16_t> birdCall()
{
    std::vector<std::int16_t> samples(11025);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double pitch = 2200.0 + 900.0 * std::sin(t * 40.0);
        samples[i] = static_cast<std::int16_t>(6000.0 * std::sin(2.0 * 3.14159265 * pitch * t) * (1.0 - 2.0 * t));
    }
    return samples;
}

std::vector<std::int16_t> wind()
{
    std::vector<std::int16_t> samples(22050);
    std::uint32_t state = 12345;
    double smooth = 0.0;
    for (std::int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        smooth = 0.995 * smooth + 0.005 * (static_cast<double>(state >> 16) - 32768.0);
        sample = static_cast<std::int16_t>(smooth * 4.0);
    }
    return samples;
}

} // namespace

std::string SampleWorld::write(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder / "maps", error);
    std::filesystem::create_directories(folder / "models", error);
    if (error) {
        return "cannot create " + folder.string() + ": " + error.message();
    }
    writeMap(folder / kMap);
    writeResources(folder / kResources);
    writeCreature(folder / kCreature);
    writeConfig(folder);
    if (std::string problem = FogFieldImages::writeTo(folder); !problem.empty()) {
        return problem;
    }
    for (const char* name : {kMap, kResources, kCreature, kConfig}) {
        if (std::filesystem::file_size(folder / name, error) == 0 || error) {
            return "cannot write " + (folder / name).string();
        }
    }
    return {};
}

void SampleWorld::writeMap(const std::filesystem::path& path)
{
    krtest::LegacyMapWriter map(kSmallMapType);
    const int side = map.side();
    const float centre = side / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = (x - centre) / centre;
            const float dy = (y - centre) / centre;
            const float island = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) * 1.1f);
            const float hills = 0.5f + 0.25f * std::sin(x * 0.11f) * std::cos(y * 0.09f);
            const auto height = static_cast<std::uint8_t>(std::clamp(island * hills * 220.0f + 10.0f, 0.0f, 255.0f));
            map.height(x, y, height);
            const std::uint16_t texture = height > 120 ? 2 : height > 40 ? 0 : 1;   // rock, grass, sand
            map.texture(x, y, texture, texture);
            map.light(x, y, 140, 220, 60);
            const bool lake = std::hypot(x - centre * 1.3f, y - centre * 0.8f) < 12.0f;
            if (lake) {
                map.water(x, y, 0);
            } else if (height > 40 && height < 120 && (x * 31 + y * 17) % 97 == 0) {
                map.object(x, y, 0).objectHeight(x, y, height);   // a tree, standing on the ground
            }
        }
    }
    for (int y = 0; y < map.halfSide(); ++y) {
        for (int x = 0; x < map.halfSide(); ++x) {
            map.ambient(x, y, 0);
            if (std::hypot(x - map.halfSide() * 0.3f, y - map.halfSide() * 0.3f) < 8.0f) {
                map.fog(x, y, 1);   // a fog bank over the western shore
            }
        }
    }
    map.writeTo(path);
}

void SampleWorld::writeResources(const std::filesystem::path& path)
{
    krtest::LegacyRscModelWriter tree;
    tree.box({-2, 0, -2}, {2, 40, 2}, 0);                                              // trunk
    tree.box({-14, 30, -14}, {14, 70, 14}, 0, krtest::LegacyRscModelWriter::kFoliageFace);   // crown
    tree.texture(256, 0x8000 | legacyColour(6, 16, 4)).spriteTexel(0x8000 | legacyColour(6, 16, 4));
    tree.info(0, 10).info(2, 70).info(3, 600).info(4, 20).info(5, 300).info(6, 9);

    krtest::LegacyRscWriter::AmbientArea forest;
    forest.samples = wind();
    forest.rsfxCount = 1;
    forest.volume = 128;
    forest.rows = {{0, 200, 12, 2, 0}};

    krtest::LegacyRscWriter resources(kSmallMapType);
    resources.skyColours({230, 150, 110}, {130, 170, 230}, {12, 16, 40})
        .texture(speckled(6, 18, 5, 1))     // grass
        .texture(speckled(26, 24, 15, 2))   // sand
        .texture(speckled(14, 14, 15, 3))   // rock
        .model(tree)
        .skyTexel(0, legacyColour(28, 18, 14))
        .skyTexel(1, legacyColour(16, 22, 30))
        .skyTexel(2, legacyColour(1, 2, 6))
        .fog(0x909090, 80.0f, 0, 0.6f, 400.0f)
        .randomSound(birdCall())
        .ambientArea(forest)
        .water(0, 30, 0.6f, 0x503818);
    resources.writeTo(path);
}

void SampleWorld::writeCreature(const std::filesystem::path& path)
{
    krtest::LegacyCarWriter creature = krtest::LegacyCarWriter::rigidBody();
    creature.name("SampleBeast");
    std::vector<std::vector<glm::vec3>> death;
    for (int frame = 0; frame < 12; ++frame) {
        const float fall = static_cast<float>(frame) / 11.0f;
        death.push_back(krtest::LegacyCarWriter::rigidBodyPose(70.0f * fall, -70.0f * fall, -14.0f * fall));
    }
    creature.animation("DIE", 12, death, 2);
    creature.writeTo(path);
}

void SampleWorld::writeConfig(const std::filesystem::path& folder)
{
    const nlohmann::json config = {
        {"basePath", std::filesystem::absolute(folder).lexically_normal().string() + "/"},
        // A fixed cloud seed: the sample world looks the same on every run.
        {"map", {{"map", kMap}, {"rsc", kResources}, {"type", "Small"}, {"name", "Sample Island"}, {"cloudSeed", kCloudSeed}}},
    };
    std::ofstream(folder / kConfig) << config.dump(2) << "\n";
}
