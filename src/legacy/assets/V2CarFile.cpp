// Reading a .CAR or .3DF model and its sidecar files.
#include "legacy/assets/V2CarFile.h"

#include "ai/core/KRGaitTable.h"
#include "audio/core/KRAudioSource.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/KRCarSubdivision.h"
#include "legacy/KRFileBytes.h"
#include "legacy/KRLegacyFileLookup.h"
#include "legacy/KRRigSpec.h"
#include "legacy/KRTexture.h"
#include "legacy/libZQ2Sound.h"
#include "render/core/KRFurMaterial.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRFootprintShapes.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameField = 32;
constexpr std::size_t kNameChars = 31;
constexpr std::size_t kBoneRecord = 48;
constexpr int kTextureSide = 256;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimTrailingSpaces(std::string text)
{
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// A sidecar of the model named stem + suffix, in any letter case; empty when none exists.
std::string sidecarBeside(const fs::path& model, const std::string& suffix)
{
    const fs::path wanted = model.parent_path() / (model.stem().string() + suffix);
    const fs::path found = KRLegacyFileLookup::find(wanted);
    std::error_code error;
    return fs::is_regular_file(found, error) ? found.string() : std::string();
}

int clipDurationMs(int frames, int kps)
{
    // A clip without a frame rate has no finite length; it is given none.
    if (kps <= 0) {
        return 0;
    }
    const float ms = static_cast<float>(frames) * 1000.0f / static_cast<float>(kps);
    return static_cast<int>(std::min(ms, static_cast<float>(std::numeric_limits<int>::max() / 2)));
}

} // namespace

bool V2CarFile::s_buildTextures = true;

// Everything read from the file before it becomes members.
struct V2CarFile::LoadState {
    fs::path path;
    std::unique_ptr<KRFileBytes> file;
    std::unique_ptr<KRByteCursor> cursor;
    bool prop = false;   // a .3DF file
    int animationCount = 0, soundCount = 0, vertexCount = 0, faceCount = 0, boneCount = 0, textureBytes = 0;
    std::vector<CarFace> faces;
    std::vector<CarVertex> vertices;
    std::shared_ptr<KRTexture> texture;
    struct Record {
        std::string name;
        int kps = 0;
        int frames = 0;
        std::vector<std::int16_t> data;
    };
    std::vector<Record> animations;
    std::vector<int> sourceFaces;   // after subdivision: the file face of each face
    int textureRows() const { return std::max(textureBytes / 512, 1); }

    // The reader's failure, raised as an I/O failure.
    void check() const
    {
        if (!cursor->ok()) {
            throw std::ios_base::failure(cursor->error());
        }
    }
};

V2CarFile::V2CarFile(const std::string& path, bool pixelPerfect, KRPathUtilities::SidecarOverrides overrides)
{
    std::cout << "Loading " << path << std::endl;
    load_file(path, pixelPerfect, overrides);
}

V2CarFile::~V2CarFile() = default;

void V2CarFile::load_file(const std::string& requestedPath, bool pixelPerfect, const KRPathUtilities::SidecarOverrides& overrides)
{
    LoadState state;
    state.path = KRLegacyFileLookup::find(requestedPath);
    try {
        state.file = std::make_unique<KRFileBytes>(state.path);
        if (!state.file->isOpen()) {
            throw std::ios_base::failure(state.file->error());
        }
        state.cursor = std::make_unique<KRByteCursor>(state.file->bytes(), state.path.string());
        readGeometryRecords(state);
        readTexture(state, pixelPerfect);
        applyTextureSidecars(state, overrides);
        readAnimations(state);
        subdivideFromRig(state);
        bakeFurFlags(state);
        makeClips(state);
        readSounds(state);
        bindSounds(state);
    } catch (const std::exception& failure) {
        std::cout << "Failed to load " << requestedPath << ": " << failure.what() << std::endl;
        throw;
    }
    std::cout << "Loaded OK " << requestedPath << std::endl;
    for (CarVertex& vertex : state.vertices) {
        vertex.x *= 2.0f;
        vertex.y *= 2.0f;
        vertex.z *= 2.0f;
    }
    summariseFaceFlags(state);
    buildMesh(state);
    const std::string rig = sidecarBeside(state.path, "_rig.json");
    if (!rig.empty()) {
        rigPath = rig;
    }
    loadHitZones(state);
}

void V2CarFile::readGeometryRecords(LoadState& state)
{
    KRByteCursor& in = *state.cursor;
    state.prop = lowerCase(state.path.extension().string()) == ".3df";
    if (state.prop) {
        state.vertexCount = in.getInt32("vertex count");
        state.faceCount = in.getInt32("face count");
        state.boneCount = in.getInt32("bone count");
        state.textureBytes = in.getInt32("texture size");
        name = state.path.stem().string().substr(0, kNameChars);
    } else {
        name = in.getFixedString(kNameField, kNameChars, "model name");
        state.animationCount = in.getInt32("animation count");
        state.soundCount = in.getInt32("sound count");
        state.vertexCount = in.getInt32("vertex count");
        state.faceCount = in.getInt32("face count");
        state.textureBytes = in.getInt32("texture size");
    }
    in.checkCount(state.faceCount, sizeof(CarFace), "face count");
    in.checkCount(state.vertexCount, sizeof(CarVertex), "vertex count");
    in.checkCount(state.animationCount, kNameField + 8, "animation count");
    in.checkCount(state.soundCount, kNameField + 4, "sound count");
    state.check();
    state.faces.reserve(static_cast<std::size_t>(state.faceCount));
    for (int f = 0; f < state.faceCount; ++f) {
        state.faces.push_back(readCarFace(in));
    }
    state.vertices.reserve(static_cast<std::size_t>(state.vertexCount));
    for (int v = 0; v < state.vertexCount; ++v) {
        state.vertices.push_back(readCarVertex(in));
    }
    for (std::size_t f = 0; f < state.faces.size(); ++f) {
        for (std::int32_t corner : state.faces[f].v) {
            if (corner < 0 || corner >= state.vertexCount) {
                throw std::runtime_error("face " + std::to_string(f) + " names vertex " + std::to_string(corner) +
                                         ", but the model has " + std::to_string(state.vertexCount) + " vertices");
            }
        }
    }
    if (state.prop && in.checkCount(state.boneCount, kBoneRecord, "bone count")) {
        in.skip(static_cast<std::size_t>(state.boneCount) * kBoneRecord, "bone records");
    }
    state.check();
}

void V2CarFile::readTexture(LoadState& state, bool pixelPerfect)
{
    KRByteCursor& in = *state.cursor;
    in.checkCount(state.textureBytes, 1, "texture size");
    const auto bytes = in.getBytes(static_cast<std::size_t>(std::max(state.textureBytes, 0)), "texture");
    state.check();
    std::vector<std::uint16_t> texels;
    int side = 0;
    if (s_buildTextures) {
        side = kTextureSide;
        texels.assign((bytes.size() + 1) / 2, 0);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            texels[i / 2] = static_cast<std::uint16_t>(texels[i / 2] | (bytes[i] << ((i % 2) * 8)));
        }
    }
    state.texture = std::make_shared<KRTexture>(texels, texels.size(), side, side, pixelPerfect, true, 1);
}

void V2CarFile::applyTextureSidecars(LoadState& state, const KRPathUtilities::SidecarOverrides& overrides)
{
    const KRPathUtilities::SidecarOverrides paths = KRPathUtilities::resolveSidecarPaths(state.path, overrides);
    KRTexture::SidecarPaths sidecars;
    sidecars.hd = paths.hd;
    sidecars.normal = paths.normal;
    sidecars.material = paths.material;
    sidecars.height = paths.height;
    sidecars.response = paths.response;
    const std::string configPath = paths.responseConfig;
    std::error_code error;
    const bool haveConfig = !configPath.empty() && fs::exists(configPath, error);
    if (haveConfig) {
        try {
            std::ifstream stream(configPath);
            const nlohmann::json config = nlohmann::json::parse(stream);
            if (config.is_object() && config.value("hdCutout", false)) {
                sidecars.trustHdAlpha = sidecars.detectHdAlpha = true;
            }
        } catch (const std::exception&) {
            // Reported when the response parameters are read below.
        }
    }
    state.texture->sidecarPaths = sidecars;
    if (KRTexture::s_hdSurfaceMaterials) {
        state.texture->applySidecars();
    }
    if (haveConfig) {
        readResponseParameters(configPath, *state.texture);
    }
}

void V2CarFile::readResponseParameters(const std::string& configPath, KRTexture& texture)
{
    try {
        std::ifstream stream(configPath);
        const nlohmann::json config = nlohmann::json::parse(stream);
        if (!config.is_object()) {
            std::cout << "[V2CarFile] Response params loaded: " << configPath << std::endl;
            return;
        }
        KRTexture::ResponseParams params = KRTexture::kDefaultResponse;
        if (const auto transmit = config.find("transmit"); transmit != config.end() && transmit->is_object()) {
            const auto tint = transmit->find("tint");
            if (tint != transmit->end() && tint->is_array() && tint->size() == 3 &&
                std::all_of(tint->begin(), tint->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
                params[0] = (*tint)[0].get<float>();
                params[1] = (*tint)[1].get<float>();
                params[2] = (*tint)[2].get<float>();
            }
            params[3] = transmit->value("gain", params[3]);
            params[4] = transmit->value("distortion", params[4]);
            params[5] = transmit->value("power", params[5]);
        }
        const auto response = config.find("response");
        if (response != config.end() && response->is_object()) {
            params[6] = response->value("retroGain", params[6]);
            params[7] = response->value("retroSharpness", params[7]);
            params[8] = response->value("emissiveGain", params[8]);
            const bool essential = response->value("essential", false);
            if (params[8] > 0.0f && essential && !KRTexture::s_hdSurfaceMaterials && !texture.sidecarPaths.response.empty()) {
                texture.applyResponseMap(texture.sidecarPaths.response);
            }
        }
        texture.responseParams = params;
        if (const auto fur = config.find("fur"); fur != config.end()) {
            std::string note;
            std::optional<KRFurMaterial> material = KRFurMaterial::parse(*fur, fs::path(configPath).parent_path(), &note);
            if (material) {
                texture.furMaterial = std::make_shared<const KRFurMaterial>(std::move(*material));
            }
            if (!note.empty()) {
                std::cout << "[V2CarFile] " << note << std::endl;
            }
        }
        std::cout << "[V2CarFile] Response params loaded: " << configPath << std::endl;
    } catch (const std::exception& failure) {
        std::cout << "[V2CarFile] Bad response JSON '" << configPath << "': " << failure.what() << " — using defaults" << std::endl;
    }
}

void V2CarFile::readAnimations(LoadState& state)
{
    KRByteCursor& in = *state.cursor;
    const auto vertices = static_cast<std::size_t>(state.vertexCount);
    for (int a = 0; a < state.animationCount; ++a) {
        LoadState::Record record;
        record.name = trimTrailingSpaces(in.getFixedString(kNameField, kNameChars, "animation name"));
        record.kps = in.getInt32("animation kps");
        record.frames = in.getInt32("animation frame count");
        // A frame of a model without vertices takes no bytes; count it as one so the count stays bounded.
        if (!in.checkCount(record.frames, std::max<std::size_t>(vertices * 3 * sizeof(std::int16_t), 1), "animation frame count")) {
            break;
        }
        record.data.resize(static_cast<std::size_t>(record.frames) * vertices * 3);
        in.getInt16Array(record.data.data(), record.data.size(), "animation frames");
        state.animations.push_back(std::move(record));
    }
    state.check();
}

void V2CarFile::subdivideFromRig(LoadState& state)
{
    if (state.prop) {
        return;
    }
    const std::string rig = sidecarBeside(state.path, "_rig.json");
    if (rig.empty()) {
        return;
    }
    const std::optional<KRRigSpec> spec = KRRigSpec::load(rig, nullptr);
    if (!spec || spec->subdivideLevels < 1) {
        return;
    }
    if (spec->vertexCount >= 1 && spec->vertexCount != state.vertexCount) {
        std::cout << "[V2CarFile] " << rig << " was written for " << spec->vertexCount << " vertices, the model has "
                  << state.vertexCount << "; not subdivided" << std::endl;
        return;
    }
    KRCarSubdivision::AnimatedMesh mesh;
    for (const CarVertex& vertex : state.vertices) {
        mesh.positions.emplace_back(vertex.x, vertex.y, vertex.z);
        mesh.owners.push_back(vertex.owner);
        mesh.hidden.push_back(vertex.hide);
    }
    for (const CarFace& face : state.faces) {
        KRCarSubdivision::Face f;
        std::copy(std::begin(face.v), std::end(face.v), f.v);
        std::copy(std::begin(face.tu), std::end(face.tu), f.tu);
        std::copy(std::begin(face.tv), std::end(face.tv), f.tv);
        mesh.faces.push_back(f);
    }
    for (const LoadState::Record& record : state.animations) {
        mesh.clips.push_back({record.name, record.frames, record.data});
    }
    KRCarSubdivision::Options options;
    options.levels = spec->subdivideLevels;
    options.creaseDeg = spec->creaseDeg;
    for (const KRRigSpec::Bone& bone : spec->bones) {
        if (bone.weldTo >= 0) {
            options.welds[bone.owner] = bone.weldTo;
        }
    }
    std::string message;
    const bool done = KRCarSubdivision::subdivideAnimated(mesh, options, &message);
    std::cout << "[V2CarFile] " << name << ": " << message << std::endl;
    if (!done) {
        return;
    }
    vertexCountBeforeSubdivision = state.vertexCount;
    state.vertices.clear();
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        state.vertices.push_back(CarVertex{mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z, mesh.owners[v], mesh.hidden[v]});
    }
    std::vector<CarFace> faces;
    for (const KRCarSubdivision::Face& f : mesh.faces) {
        CarFace face = state.faces[f.sourceFace];
        std::copy(std::begin(f.v), std::end(f.v), face.v);
        std::copy(std::begin(f.tu), std::end(f.tu), face.tu);
        std::copy(std::begin(f.tv), std::end(f.tv), face.tv);
        faces.push_back(face);
    }
    state.faces = std::move(faces);
    for (std::size_t a = 0; a < state.animations.size() && a < mesh.clips.size(); ++a) {
        state.animations[a].data = std::move(mesh.clips[a].frames);
    }
    state.sourceFaces = mesh.sourceFaces;
    state.vertexCount = static_cast<int>(state.vertices.size());
    state.faceCount = static_cast<int>(state.faces.size());
}

void V2CarFile::bakeFurFlags(LoadState& state)
{
    if (!state.texture->furMaterial) {
        return;
    }
    const int marked = state.texture->furMaterial->bakeFaceFlags(state.faces, state.vertexCount, kTextureSide, state.textureRows());
    std::cout << "[V2CarFile] Fur on " << marked << " of " << state.faceCount << " faces" << std::endl;
}

void V2CarFile::makeClips(LoadState& state)
{
    for (LoadState::Record& record : state.animations) {
        auto clip = std::make_shared<KRAnimation>(record.name, record.kps, record.frames, clipDurationMs(record.frames, record.kps));
        clip->setAnimationData(std::move(record.data), state.vertexCount, state.faces, state.vertices);
        std::cout << "Loaded animation: " << record.name << std::endl;
        animations.emplace(record.name, std::move(clip));
        fileAnimationNames.insert(record.name);
        animationNames.push_back(record.name);
    }
}

void V2CarFile::readSounds(LoadState& state)
{
    KRByteCursor& in = *state.cursor;
    in.checkCount(state.soundCount, kNameField + 4, "sound count");
    for (int s = 0; s < state.soundCount && in.ok(); ++s) {
        const std::string soundName = in.getFixedString(kNameField, kNameChars, "sound name");
        const std::uint32_t length = in.getUint32("sound length");
        if (!in.checkCount(length, 1, "sound length")) {
            break;
        }
        const auto bytes = in.getBytes(length, "sound samples");
        if (length == 0) {
            sounds.emplace_back();
            audioSources.emplace_back();
            continue;
        }
        std::vector<std::int16_t> samples((bytes.size() + 1) / 2, 0);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            samples[i / 2] = static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[i / 2]) | (bytes[i] << ((i % 2) * 8)));
        }
        auto sound = std::make_shared<libZQ2::Sound>();
        sound->setName(soundName);
        sound->setWaveData(16, 1, length, 22050, samples);
        sounds.push_back(sound);
        audioSources.push_back(std::make_shared<KRAudioSource>(sound, KRAudioSource::Low, true));
        std::cout << "Loaded audio " << soundName << std::endl;
    }
    state.check();
}

void V2CarFile::bindSounds(LoadState& state)
{
    KRByteCursor& in = *state.cursor;
    animationSoundTable.assign(static_cast<std::size_t>(state.animationCount), -1);
    // A file without sounds may end before its table; it then binds nothing.
    if (state.soundCount > 0 || in.remaining() / 4 >= static_cast<std::size_t>(state.animationCount)) {
        for (int& index : animationSoundTable) {
            index = in.getInt32("animation sound table");
        }
        state.check();
    }
    for (std::size_t i = 0; i < animationNames.size(); ++i) {
        const int k = animationSoundTable[i];
        if (k < 0) {
            continue;
        }
        if (static_cast<std::size_t>(k) >= sounds.size()) {
            std::cout << "Attempted to load audio index " << k << ", which exceeds max." << std::endl;
        } else if (sounds[k]) {
            animationSoundIndex[animationNames[i]] = k;
        }
    }
}

void V2CarFile::summariseFaceFlags(const LoadState& state)
{
    const bool tirex = name.find("Tirex") != std::string::npos || name.find("tirex") != std::string::npos;
    for (std::size_t f = 0; f < state.faces.size(); ++f) {
        const std::uint16_t flags = state.faces[f].flags;
        if (flags & kCarFaceMortal) {
            ++mortalFaceCount;
            if (tirex) {
                std::cout << "🎯 T-Rex mortal face " << f << ": Flags=0x" << std::hex << flags << std::dec << std::endl;
            }
        }
        hasMaterialFaces = hasMaterialFaces || (flags & kCarFaceMaterialMask) != 0;
    }
    hasMortalFaces = mortalFaceCount >= 1;
    if (tirex && hasMortalFaces) {
        std::cout << "📊 T-Rex '" << name << "': " << state.faceCount << " faces, " << mortalFaceCount << " mortal" << std::endl;
    }
}

void V2CarFile::buildMesh(LoadState& state)
{
    const IndexedMeshLoader loader(state.vertices, state.faces, nullptr);
    const float rows = static_cast<float>(state.textureRows());
    faceUVs.reserve(state.faces.size());
    for (const CarFace& face : state.faces) {
        faceUVs.push_back({face.tu[0] / 256.0f, face.tv[0] / rows, face.tu[1] / 256.0f, face.tv[1] / rows, face.tu[2] / 256.0f,
                           face.tv[2] / rows});
    }
    geometry = std::make_shared<KRGeometry>(loader.getVertices(), loader.getIndices(), state.texture, "dinosaur");
}

void V2CarFile::loadHitZones(const LoadState& state)
{
    const std::string path = sidecarBeside(state.path, "_hitzones.json");
    if (path.empty()) {
        return;
    }
    std::vector<FaceHitZoneDef> zones;
    std::vector<std::uint8_t> table;
    try {
        std::ifstream stream(path);
        const nlohmann::json document = nlohmann::json::parse(stream);
        const nlohmann::json& zoneList = document.at("zones");
        for (const nlohmann::json& entry : zoneList) {
            FaceHitZoneDef zone;
            zone.name = entry.value("name", std::string("zone"));
            zone.damageMultiplier = entry.value("damageMultiplier", 1.0f);
            zone.critical = entry.value("critical", false);
            zone.mortal = entry.value("mortal", false);
            zones.push_back(std::move(zone));
        }
        for (const nlohmann::json& entry : document.at("face_zone")) {
            // Stored as an 8-bit value; integers keep their low byte.
            table.push_back(static_cast<std::uint8_t>(entry.is_number_float() ? static_cast<std::int64_t>(std::clamp(entry.get<double>(), -1e15, 1e15))
                                                                              : entry.get<std::int64_t>()));
        }
    } catch (const std::exception& failure) {
        std::cout << "[V2CarFile] Bad hit-zone JSON '" << path << "': " << failure.what() << " - ignored" << std::endl;
        return;
    }
    const std::size_t faces = state.faces.size();
    if (!state.sourceFaces.empty() && table.size() != faces) {
        const bool fits = std::all_of(state.sourceFaces.begin(), state.sourceFaces.end(),
                                      [&](int source) { return source >= 0 && static_cast<std::size_t>(source) < table.size(); });
        if (!fits) {
            std::cout << "[V2CarFile] Hit-zone table '" << path << "' does not fit the subdivided model - ignored" << std::endl;
            return;
        }
        std::vector<std::uint8_t> carried;
        for (int source : state.sourceFaces) {
            carried.push_back(table[source]);
        }
        const std::size_t zoneCount = zones.size();
        geometry->setFaceHitZones(std::move(zones), std::move(carried));
        std::cout << "[V2CarFile] Hit zones loaded: " << path << " (" << zoneCount << " zones, carried onto " << faces
                  << " subdivided faces)" << std::endl;
        return;
    }
    if (table.size() != faces) {
        std::cout << "[V2CarFile] Hit-zone table '" << path << "' has " << table.size() << " faces, model has " << faces
                  << " - ignored" << std::endl;
        return;
    }
    const std::size_t zoneCount = zones.size();
    geometry->setFaceHitZones(std::move(zones), std::move(table));
    std::cout << "[V2CarFile] Hit zones loaded: " << path << " (" << zoneCount << " zones)" << std::endl;
}
