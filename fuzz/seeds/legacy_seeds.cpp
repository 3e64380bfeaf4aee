// Writes the seed corpus of the legacy reader fuzz targets, made with the test fixture
// writers: legacy_seeds <corpus folder> makes one folder per target.
#include "support/DdsWriter.h"
#include "support/Legacy3dfWriter.h"
#include "support/LegacyCarWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/TempDirectory.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void seed(const std::filesystem::path& root, const std::string& target, int number, const std::string& bytes)
{
    krtest::writeFile(root / target / ("seed_" + std::to_string(number)), bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: legacy_seeds <corpus folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    using krtest::LegacyCarWriter;
    const LegacyCarWriter body = LegacyCarWriter::rigidBody();
    LegacyCarWriter triangle;
    triangle.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2, 0x10).texture(2);
    triangle.animation("IDLE", 0, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}});
    seed(root, "legacy_car", 0, body.bytes());
    seed(root, "legacy_car", 1, LegacyCarWriter(triangle).sound("Roar", {1, 2, 3}).sound("Quiet", {}).bytes());
    seed(root, "legacy_car", 2, LegacyCarWriter(triangle).withoutSoundTable().bytes());
    krtest::Legacy3dfWriter prop;
    prop.vertex({0, 0, 0}).vertex({2, 0, 0}).vertex({0, 3, 0}).face(0, 1, 2).bones(2).texture(1);
    seed(root, "legacy_3df", 0, prop.bytes());
    seed(root, "legacy_3df", 1, krtest::Legacy3dfWriter().bytes());
    const std::vector<std::string> maps = {std::string("\x01\x10\x20\xFE\x80\x00\x7F", 7), std::string("\x00\x05\x30\xFF\x80", 5),
                                           std::string("\x11\xFE\xFF\x01", 4), std::string("\x21\x80\x01\x02", 4)};
    for (std::size_t i = 0; i < maps.size(); ++i) {
        seed(root, "legacy_map", static_cast<int>(i), maps[i]);
    }
    seed(root, "legacy_rig_json", 0, R"({"frame": {"forward": [0, 0, 1], "frontLeg": "left"}, "vertexCount": 16,
        "subdivide": {"levels": 1, "creaseDeg": 45}, "bones": [{"owner": 1, "name": "leg", "joint": [0, -1, 0], "blend": 2},
        {"owner": 7, "weldTo": 0}]})");
    seed(root, "legacy_rig_json", 1, R"({"bones": []})");
    seed(root, "legacy_hitzones_json", 0, R"({"zones": [{"name": "head", "damageMultiplier": 3, "critical": true}], "face_zone": [0]})");
    seed(root, "legacy_hitzones_json", 1, R"({"zones": [], "face_zone": [0, 1, 2]})");
    krtest::LegacyRscWriter resources(0);
    krtest::LegacyRscWriter::AmbientArea area;
    area.samples = {1, 2, 3};
    area.rsfxCount = 2;
    area.rows = {{0, 200, 5, 2, 0}, {1, 100, 5, 0, 1}};
    resources.texture(0x03E0)
        .model(krtest::LegacyRscModelWriter::block({8, 16, 8}, 0x4210).animation(4, {{1, 2, 3}, {3, 2, 1}}))
        .fog(0x204060, 90.0f, 1, 0.5f, 200.0f)
        .randomSound({1, 2, 3, 4})
        .randomSoundRaw(0, "")
        .ambientArea(area)
        .water(0, 40, 0.5f, 0);
    seed(root, "rsc_file", 0, std::string(1, '\0') + resources.bytes());
    krtest::LegacyRscWriter firstGame(1);
    firstGame.model(krtest::LegacyRscModelWriter::block({4, 4, 4}, 0x7FFF)).randomSound({9}).ambientArea(area);
    seed(root, "rsc_file", 1, std::string(1, '\1') + firstGame.bytes());
    const std::string block8(8, '\x5A'), block16(16, '\xA5');
    seed(root, "dds_file", 0, krtest::DdsWriter("DXT1", 8, 8).mipCount(4).levelsOf(block8).bytes());
    seed(root, "dds_file", 1, krtest::DdsWriter("DXT5", 6, 3).mipCount(3).levelsOf(block16).bytes());
    seed(root, "dds_file", 2, krtest::DdsWriter("ATI1", 4, 4).levelsOf(block8).bytes());
    seed(root, "dds_file", 3, krtest::DdsWriter("ATI2", 16, 4).mipCount(2).data(block16 + block16).bytes());
    return 0;
}
