// A tiny legacy world made of generated shapes and colours: a small hilly island with a lake,
// its resource file (three terrain textures, a tree, a sky, fog and water, a bird call and an
// ambient area), one creature model with walk, run and death clips, the fog noise and flow
// images, and a configuration that points the program at them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

class SampleWorld {
public:
    // File names inside the folder.
    static constexpr const char* kMap = "maps/SAMPLE.MAP";
    static constexpr const char* kResources = "maps/SAMPLE.RSC";
    static constexpr const char* kCreature = "models/CREATURE.CAR";
    static constexpr const char* kConfig = "config.json";
    // The generated clouds' composition: a layered sky that leaves the zenith clear.
    static constexpr std::uint32_t kCloudSeed = 2461004896u;

    // Writes every file below folder (created when missing); an empty string on success, else
    // what went wrong.
    static std::string write(const std::filesystem::path& folder);

private:
    static void writeMap(const std::filesystem::path& path);
    static void writeResources(const std::filesystem::path& path);
    static void writeCreature(const std::filesystem::path& path);
    static void writeConfig(const std::filesystem::path& folder);
};
