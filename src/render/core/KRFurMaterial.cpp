#include "render/core/KRFurMaterial.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stb_image.h>

namespace {

float clampedFloat(const nlohmann::json& json, const char* key, float fallback, float low, float high)
{
    const auto found = json.find(key);
    const float value = (found != json.end() && found->is_number()) ? found->get<float>() : fallback;
    return std::clamp(value, low, high);
}

// An image a sidecar names: a path inside the model's folder. Rooted paths and paths that step out
// of the folder with ".." are refused, so a mod's sidecar reaches no other files.
struct ImageRef {
    std::filesystem::path path; // empty when nothing usable is named
    std::string refused;        // the name as written, when it was refused
};

ImageRef imagePath(const nlohmann::json& json, const char* key, const std::filesystem::path& folder)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string() || found->get<std::string>().empty()) {
        return {};
    }
    const std::string named = found->get<std::string>();
    const std::filesystem::path relative = std::filesystem::path(named).lexically_normal();
    const bool escapes = relative.has_root_path() || relative.has_root_name() ||
                         (!relative.empty() && *relative.begin() == "..");
    if (escapes) {
        return {{}, named};
    }
    return {folder / relative, {}};
}

void addNote(std::string* note, const std::string& text)
{
    if (note != nullptr) {
        *note += (note->empty() ? "" : "; ") + text;
    }
}

bool loadGrey(const nlohmann::json& json, const char* key, const std::filesystem::path& folder,
              std::vector<std::uint8_t>& pixels, int& width, int& height, std::string* note)
{
    const ImageRef image = imagePath(json, key, folder);
    if (!image.refused.empty()) {
        width = height = 0;
        addNote(note, std::string("fur ") + key + " '" + image.refused + "' is outside the model's folder");
        return false;
    }
    const std::filesystem::path& path = image.path;
    if (path.empty()) {
        return true;
    }
    int channels = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &width, &height, &channels, 1);
    if (data != nullptr && width > 0 && height > 0) {
        pixels.assign(data, data + static_cast<std::size_t>(width) * height);
        stbi_image_free(data);
        return true;
    }
    stbi_image_free(data);
    width = height = 0;
    addNote(note, std::string("fur ") + key + " '" + path.string() + "' could not be read");
    return false;
}

} // namespace

std::optional<KRFurMaterial> KRFurMaterial::parse(const nlohmann::json& json, const std::filesystem::path& folder,
                                                  std::string* note)
{
    if (!json.is_object()) {
        return std::nullopt;
    }
    KRFurMaterial fur;
    fur.length = clampedFloat(json, "length", 0.0f, 0.0f, 200.0f);
    if (!(fur.length > 0.0f)) {
        return std::nullopt;
    }
    fur.shells = static_cast<int>(std::lround(clampedFloat(json, "shells", 16.0f, 2.0f, 32.0f)));
    fur.density = clampedFloat(json, "density", 160.0f, 8.0f, 2048.0f);
    fur.thickness = clampedFloat(json, "thickness", 0.45f, 0.05f, 0.7f);
    fur.lengthJitter = clampedFloat(json, "lengthJitter", 0.4f, 0.0f, 0.9f);
    fur.lean = clampedFloat(json, "lean", 0.6f, 0.0f, 2.0f);
    fur.rootShade = clampedFloat(json, "rootShade", 0.45f, 0.0f, 1.0f);
    fur.specular = clampedFloat(json, "specular", 0.3f, 0.0f, 2.0f);
    fur.nearTiles = clampedFloat(json, "nearTiles", 6.0f, 0.0f, 128.0f);
    fur.farTiles = std::max(clampedFloat(json, "farTiles", 28.0f, 0.0f, 128.0f), fur.nearTiles);
    fur.sway = clampedFloat(json, "sway", 1.0f, 0.0f, 3.0f);
    fur.wind = clampedFloat(json, "wind", 1.0f, 0.0f, 3.0f);
    fur.matteLength = clampedFloat(json, "matteLength", 0.35f, 0.1f, 4.0f);
    fur.matteClump = clampedFloat(json, "matteClump", 0.5f, 0.2f, 4.0f);
    const auto comb = json.find("comb");
    if (comb != json.end() && comb->is_array() && comb->size() == 3 &&
        std::all_of(comb->begin(), comb->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
        fur.comb = {(*comb)[0].get<float>(), (*comb)[1].get<float>(), (*comb)[2].get<float>()};
    }
    std::string collected;
    if (!loadGrey(json, "mask", folder, fur.mask, fur.maskWidth, fur.maskHeight, &collected)) {
        collected += " (fur grows on every face)";
    }
    if (!loadGrey(json, "matteMask", folder, fur.matteMask, fur.matteWidth, fur.matteHeight, &collected)) {
        collected += " (nothing is matted)";
    }
    if (note != nullptr) {
        *note = collected;
    }
    return fur;
}

std::vector<std::filesystem::path> KRFurMaterial::referencedFiles(const nlohmann::json& json,
                                                                  const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    if (!json.is_object()) {
        return files;
    }
    for (const char* key : {"mask", "matteMask"}) {
        ImageRef image = imagePath(json, key, folder);
        if (!image.path.empty()) {
            files.push_back(std::move(image.path));
        }
    }
    return files;
}

float KRFurMaterial::sample(const std::vector<std::uint8_t>& pixels, int width, int height, float u, float v, float fallback)
{
    if (width < 1 || height < 1 || pixels.empty()) {
        return fallback;
    }
    const int x = std::clamp(static_cast<int>(std::clamp(width * u, -1e9f, 1e9f)), 0, width - 1);
    const int y = std::clamp(static_cast<int>(std::clamp(height * v, -1e9f, 1e9f)), 0, height - 1);
    return pixels[static_cast<std::size_t>(y) * width + x] / 255.0f;
}

int KRFurMaterial::shellsAt(float distanceTiles) const
{
    if (distanceTiles >= farTiles) {
        return 0;
    }
    if (distanceTiles <= nearTiles) {
        return shells;
    }
    const long n = std::lround((farTiles - distanceTiles) / std::max(farTiles - nearTiles, 0.001f) * shells);
    return n < 2 ? 0 : static_cast<int>(n);
}

int KRFurMaterial::bakeFaceFlags(std::vector<CarFace>& faces, int vertexCount, int textureWidth, int textureHeight) const
{
    const float w = static_cast<float>(textureWidth > 1 ? textureWidth : 1);
    const float h = static_cast<float>(textureHeight > 1 ? textureHeight : 1);
    const auto vertices = static_cast<std::size_t>(std::max(vertexCount, 0));
    std::vector<float> matteSum(vertices, 0.0f);
    std::vector<int> matteCount(vertices, 0);
    auto inRange = [vertexCount](std::int32_t v) { return v >= 0 && v < vertexCount; };
    int furFaces = 0;
    for (CarFace& face : faces) {
        const float u[3] = {face.tu[0] / w, face.tu[1] / w, face.tu[2] / w};
        const float v[3] = {face.tv[0] / h, face.tv[1] / h, face.tv[2] / h};
        const float mu = (u[0] + u[1] + u[2]) / 3.0f, mv = (v[0] + v[1] + v[2]) / 3.0f;
        const float points[4][2] = {{mu, mv}, {(u[0] + mu) / 2, (v[0] + mv) / 2}, {(u[1] + mu) / 2, (v[1] + mv) / 2},
                                    {(u[2] + mu) / 2, (v[2] + mv) / 2}};
        float maskSum = 0.0f, matte = 0.0f;
        for (const auto& p : points) {
            maskSum += sample(mask, maskWidth, maskHeight, p[0], p[1], 1.0f);
            matte += sample(matteMask, matteWidth, matteHeight, p[0], p[1], 0.0f);
        }
        if (maskSum / 4.0f >= 0.5f) {
            face.flags |= kCarFaceFur;
            for (std::int32_t corner : face.v) {
                if (inRange(corner)) {
                    matteSum[corner] += matte / 4.0f;
                    ++matteCount[corner];
                }
            }
            ++furFaces;
        } else {
            face.flags &= static_cast<std::uint16_t>(~kCarFaceFur);
        }
    }
    for (CarFace& face : faces) {
        if (!(face.flags & kCarFaceFur)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const std::int32_t corner = face.v[k];
            const float weight = (inRange(corner) && matteCount[corner] > 0) ? matteSum[corner] / matteCount[corner] : 0.0f;
            face.rest[52 - 38 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(weight, 0.0f, 1.0f) * 255.0f));
        }
    }
    return furFaces;
}
