// Writes the binary seeds of the fuzz targets, made with the test fixture writers and libzip:
// seed_corpus <corpus folder> makes one folder per target. Text seeds are files beside this one.
#include "support/DdsWriter.h"
#include "support/GltfWriter.h"
#include "support/Legacy3dfWriter.h"
#include "support/LegacyCarWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/TempDirectory.h"

#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <zip.h>

namespace {

void seed(const std::filesystem::path& root, const std::string& target, int number, const std::string& bytes)
{
    krtest::writeFile(root / target / ("seed_" + std::to_string(number)), bytes);
}

// A zip archive of the entries (name, content), made in memory. A name ending in '@' becomes a
// symbolic link to the content.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, content] : entries) {
        const bool link = name.ends_with('@');
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, (link ? name.substr(0, name.size() - 1) : name).c_str(), data, 0);
        if (link) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
    }
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(zip_source_tell(buffer)), '\0');
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// An input of fuzz_legacy_map_lighting: the map, the shadow sizes of its two objects, and cells
// (column, row, object byte, light).
// A glTF document of two nodes, a textured and morphed triangle and a CUBICSPLINE animation,
// written as .glb or as .gltf text.
std::string gltfDocument(bool binary)
{
    krtest::GltfWriter writer;
    tinygltf::Material material;
    material.alphaMode = "MASK";
    material.pbrMetallicRoughness.baseColorTexture.index = writer.addTexture(1, 1, {200, 100, 50, 255});
    tinygltf::Primitive primitive = writer.triangle(writer.addMaterial(material));
    primitive.indices = writer.addIndices({0, 1, 2}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    primitive.targets.push_back({{"POSITION", writer.addFloats({0, 1, 0, 0, 1, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3)}});
    tinygltf::Node child;
    child.mesh = writer.addMesh({primitive});
    child.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    tinygltf::Node root;
    root.children = {writer.addNode(child)};
    writer.setScene({writer.addNode(root)});
    writer.addAnimation("move", 0, "translation", {0, 1}, std::vector<float>(18, 0.5f), TINYGLTF_TYPE_VEC3,
                        "CUBICSPLINE");
    krtest::TempDirectory folder;
    const std::filesystem::path path = folder / (binary ? "seed.glb" : "seed.gltf");
    writer.write(path, binary);
    return krtest::readFile(path);
}

std::string lightingInput(char map, const std::array<std::int32_t, 8>& shadows, const std::vector<std::array<int, 4>>& cells)
{
    std::string bytes(1, map);
    for (std::int32_t value : shadows) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    for (const auto& [column, row, object, light] : cells) {
        for (int value : {column & 0xFF, column >> 8, row & 0xFF, row >> 8, object, light}) {
            bytes.push_back(static_cast<char>(value));
        }
    }
    return bytes;
}

// An input of fuzz_rsc_file: the layout byte, the length of the part before the sky images, and
// the file without its sky images and reserved block.
std::string rscInput(char layout, const krtest::LegacyRscWriter& writer)
{
    const std::string leading = writer.leadingBytes();
    const auto length = static_cast<std::uint32_t>(leading.size());
    return layout + std::string(reinterpret_cast<const char*>(&length), sizeof length) + leading + writer.trailingBytes();
}

// A 4 × 4 navigation data file with every section: one region, a channel graph of two nodes
// joined by one edge, the full route tables and hub routing through the first node.
std::string navdataSeed()
{
    std::string bytes("KRNAV01", 8);
    const auto put = [&bytes](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
        }
    };
    const auto cells = [&](int size, std::uint64_t value) {
        for (int cell = 0; cell < 16; ++cell) {
            put(value, size);
        }
    };
    put(4, 2), put(4, 2), put(0xFF, 4);
    cells(1, 1);                            // flags: walkable
    put(1, 4), cells(2, 1), put(0, 1);      // regions
    cells(1, 2), cells(1, 0);               // clearance and skeleton
    put(2, 4), put(1, 4);                   // two nodes, one edge
    put(1, 2), put(1, 2), put(2, 1), put(2, 2), put(2, 2), put(2, 1);
    put(1, 2), put(2, 2), put(1, 2), put(2, 1);
    cells(2, 1);                            // nearest nodes
    cells(1, 0), cells(1, 51);              // hints and zigzag field
    put(2, 4), put(1, 2), put(2, 2), put(1, 2), put(2, 2), put(0, 2), put(1, 2), put(1, 2), put(0, 2);
    put(1, 4), put(1, 1);                   // reachability
    put(1, 4), put(2, 4), put(1, 2), put(1, 2), put(0, 2), put(1, 2), put(1, 2);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: seed_corpus <corpus folder>\n";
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
    const std::array<std::int32_t, 8> outOfRange = {0x7FFFFFFF, -7, 0x40000000, 0x7FFFFFFF, 600, 20, 300, 9};
    seed(root, "legacy_map_lighting", 0,
         lightingInput(0, outOfRange, {{10, 10, 0, 200}, {0, 0, 1, 40}, {255, 255, 1, 0}, {100, 120, 0xFE, 90}, {5, 5, 7, 255}}));
    seed(root, "legacy_map_lighting", 1, lightingInput(1, outOfRange, {{511, 3, 1, 10}, {256, 256, 0, 56}, {2, 509, 1, 30}}));
    seed(root, "legacy_map_lighting", 2,
         lightingInput(6, {-600, 65537, -1, -65536, 256, 100, 128, 300}, {{128, 128, 1, 128}, {1, 254, 0, 33}}));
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
        .model(krtest::LegacyRscModelWriter::block({8, 16, 8}, 0x4210).texture(2, 0xC210).animation(4, {{1, 2, 3}, {3, 2, 1}}))
        .fog(0x204060, 90.0f, 1, 0.5f, 200.0f)
        .randomSound({1, 2, 3, 4})
        .randomSoundRaw(0, "")
        .ambientArea(area)
        .water(0, 40, 0.5f, 0);
    seed(root, "rsc_file", 0, rscInput('\0', resources));
    krtest::LegacyRscWriter firstGame(1);
    firstGame.model(krtest::LegacyRscModelWriter::block({4, 4, 4}, 0x7FFF).texture(1)).randomSound({9}).ambientArea(area);
    seed(root, "rsc_file", 1, rscInput('\1', firstGame));
    const std::string block8(8, '\x5A'), block16(16, '\xA5');
    seed(root, "dds_file", 0, krtest::DdsWriter("DXT1", 8, 8).mipCount(4).levelsOf(block8).bytes());
    seed(root, "dds_file", 1, krtest::DdsWriter("DXT5", 6, 3).mipCount(3).levelsOf(block16).bytes());
    seed(root, "dds_file", 2, krtest::DdsWriter("ATI1", 4, 4).levelsOf(block8).bytes());
    seed(root, "dds_file", 3, krtest::DdsWriter("ATI2", 16, 4).mipCount(2).data(block16 + block16).bytes());
    // Textures: 8 x 8 cut-out with an opaque block (enlarged twice), 5 x 3 opaque, 4 x 4 fully transparent.
    std::string cutOut = "\x08\x08\x09";
    for (int i = 0; i < 64; ++i) {
        cutOut += (i % 8 > 2 && i / 8 > 2) ? std::string("\x1F\x7C", 2) : std::string(2, '\0');
    }
    seed(root, "texture_image", 0, cutOut);
    seed(root, "texture_image", 1, std::string("\x05\x03\x02", 3) + std::string(30, '\x5A'));
    seed(root, "texture_image", 2, std::string("\x04\x04\x01", 3) + std::string(32, '\0'));
    seed(root, "bundle_archive", 0, zipOf({{"mods/pack/texture.png", "sent"}, {"mods/pack/sub/", ""}, {"mods/pack/other.png", "late"}}));
    seed(root, "bundle_archive", 1, zipOf({{"mods/pack/store.json", "{}"}, {"mods/pack/../../escape.png", "x"}}));
    seed(root, "bundle_archive", 2, zipOf({{"mods/pack/link.png@", "/etc/passwd"}, {"/abs/file.png", "y"}}));
    seed(root, "gltf_loader", 0, gltfDocument(true));
    seed(root, "gltf_loader", 1, gltfDocument(false));
    seed(root, "navdata_load", 0, navdataSeed());
    // A raycast snapshot with the names "WALK" and "A": version, pose, clip, ray, result, time, name, id.
    std::string snapshot("\x01\0\0\0", 4);
    snapshot += std::string(40, '\0') + std::string("\x04\0\0\0WALK", 8) + std::string(101, '\x3F');
    snapshot += std::string("\x01\0\0\0A", 5) + std::string(8, '\x07');
    seed(root, "raycast_snapshot", 0, snapshot);
    return 0;
}
