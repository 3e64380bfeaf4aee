#include "world/KRWorldModelReplacement.h"

#include "legacy/KRTexture.h"
#include "legacy/KRTextureRGBA.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/core/KRPBRMaterial.h"
#include "resources/PathResolver.h"
#include "world/KRGLTFModel.h"
#include "world/KRGLTFModelLoader.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kDoubleSidedFace = 0x0001;
constexpr std::uint16_t kOpacityFace = 0x0004;
constexpr int kSkin = KRWorldModelReplacement::kSkinSide;

std::uint16_t faceFlagsOf(const KRPBRMaterial* material)
{
    if (!material) {
        return 0;
    }
    return static_cast<std::uint16_t>((material->isDoubleSided() ? kDoubleSidedFace : 0) |
                                      (material->getAlphaMode() != KRPBRMaterial::Opaque ? kOpacityFace : 0));
}

// World matrices of the glTF nodes in their current pose, each worked out once.
class NodeMatrices {
public:
    explicit NodeMatrices(const std::vector<KRGLTFNode>& nodes)
        : m_nodes(nodes), m_matrices(nodes.size(), glm::mat4(1.0f)), m_done(nodes.size(), false)
    {
    }

    glm::mat4 of(int node)
    {
        if (node < 0 || node >= static_cast<int>(m_nodes.size())) {
            return glm::mat4(1.0f);
        }
        if (!m_done[node]) {
            const glm::mat4 local = m_nodes[node].localTransform();
            const int parent = m_nodes[node].parent;
            m_matrices[node] = parent < 0 ? local : of(parent) * local;
            m_done[node] = true;
        }
        return m_matrices[node];
    }

private:
    const std::vector<KRGLTFNode>& m_nodes;
    std::vector<glm::mat4> m_matrices;
    std::vector<bool> m_done;
};

// Raw vertices, faces and drawable corners of every mesh, every corner its own vertex.
class MeshGatherer {
public:
    MeshGatherer(KRWorldModel::MeshSource& source, float scale, int nodeCount)
        : m_source(source), m_scale(scale), m_nodeCount(nodeCount)
    {
    }

    void add(const KRGLTFMesh& mesh)
    {
        const std::uint16_t flags = faceFlagsOf(mesh.getMaterial().get());
        const int node = mesh.getSourceNode();
        const auto owner = static_cast<std::int16_t>(node >= 0 && node < m_nodeCount ? node : 0);
        const auto base = static_cast<std::uint32_t>(m_source.rawVertices.size());
        const std::vector<Vertex>& vertices = mesh.getVertices();
        for (const Vertex& vertex : vertices) {
            const glm::vec3 p = vertex.position * m_scale;
            m_source.rawVertices.push_back({p.x, p.y, p.z, owner, 0});
        }
        const std::vector<std::uint32_t>& indices = mesh.getIndices();
        for (std::size_t first = 0; first + 2 < indices.size(); first += 3) {
            const std::uint32_t corners[3] = {indices[first], indices[first + 1], indices[first + 2]};
            if (std::all_of(std::begin(corners), std::end(corners), [&](std::uint32_t i) { return i < vertices.size(); })) {
                addFace(vertices, corners, base, flags);
            }
        }
    }

private:
    void addFace(const std::vector<Vertex>& vertices, const std::uint32_t (&corners)[3], std::uint32_t base,
                 std::uint16_t flags)
    {
        CarFace face;
        face.flags = flags;
        for (int k = 0; k < 3; ++k) {
            const Vertex& corner = vertices[corners[k]];
            face.v[k] = static_cast<std::int32_t>(base + corners[k]);
            face.tu[k] = static_cast<std::int32_t>(corner.uv.x * kSkin);
            face.tv[k] = static_cast<std::int32_t>(corner.uv.y * kSkin);
            m_source.vertices.emplace_back(corner.position * m_scale, corner.uv, corner.normal, false, 1.0f,
                                           base + corners[k], flags);
        }
        m_source.faces.push_back(face);
    }

    KRWorldModel::MeshSource& m_source;
    float m_scale;
    int m_nodeCount;
};

// The first base colour texture of the meshes, in mesh order.
const KRTextureRGBA* skinSourceOf(const KRGLTFModel& replacement)
{
    for (const auto& mesh : replacement.getMeshes()) {
        const KRPBRMaterial* material = mesh->getMaterial().get();
        if (material && material->getBaseColorTexture()) {
            return material->getBaseColorTexture().get();
        }
    }
    return nullptr;
}

// The skin from the texture's read-back pixels, which also lie over it at full resolution; or,
// without a texture, the model's own skin.
void chooseSkin(KRWorldModel::MeshSource& source, const KRTextureRGBA* texture, const KRWorldModel& model)
{
    source.skin.assign(static_cast<std::size_t>(kSkin) * kSkin, 0xFFFF);
    if (texture) {
        source.hdPixels = texture->readBackRGBA();
        source.hdWidth = texture->getWidth();
        source.hdHeight = texture->getHeight();
        source.skin = KRWorldModelReplacement::reduceToSkin(source.hdPixels, source.hdWidth, source.hdHeight);
        return;
    }
    const std::shared_ptr<KRTexture> own = model.getGeometry() ? model.getGeometry()->getTexture() : nullptr;
    if (own) {
        source.skinTexture = own;
        source.skin = own->pixels();
        source.skinWidth = own->getWidth();
        source.skinHeight = own->getHeight();
    }
}

// The user's maps folder beside the mods folder.
std::string userMapsFolder(const PathResolver& resolver)
{
    return resolver.userDataFolder().empty() ? std::string() : (fs::path(resolver.userDataFolder()) / "maps").string();
}

bool insideFolder(const fs::path& canonical, const std::string& folder)
{
    if (folder.empty()) {
        return false;
    }
    const auto root = PathResolver::weaklyCanonical(folder);
    return root && PathResolver::startsWith(canonical, *root) && canonical != *root;
}

} // namespace

std::vector<std::uint16_t> KRWorldModelReplacement::reduceToSkin(const std::vector<std::uint8_t>& rgba, int width,
                                                                  int height)
{
    std::vector<std::uint16_t> skin(static_cast<std::size_t>(kSkin) * kSkin, 0xFFFF);
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        return skin;
    }
    const auto span = [](int index, int size) {
        const int first = size * index / kSkin;
        return std::pair(std::min(first, size), std::min(std::max(size * (index + 1) / kSkin, first + 1), size));
    };
    for (int row = 0; row < kSkin; ++row) {
        const auto [top, bottom] = span(row, height);
        for (int column = 0; column < kSkin; ++column) {
            const auto [left, right] = span(column, width);
            unsigned sums[4] = {0, 0, 0, 0}, count = 0;
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x, ++count) {
                    const std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                    for (int c = 0; c < 4; ++c) {
                        sums[c] += pixel[c];
                    }
                }
            }
            if (count == 0) {
                continue;
            }
            const unsigned red = sums[0] / count, green = sums[1] / count, blue = sums[2] / count;
            skin[static_cast<std::size_t>(row) * kSkin + column] =
                sums[3] / count > 127 ? static_cast<std::uint16_t>(0x8000 | (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3))
                                      : 0;
        }
    }
    return skin;
}

bool KRWorldModelReplacement::replaceMesh(KRWorldModel& model, const KRGLTFModel& replacement, float scale,
                                          const std::string& label)
{
    KRWorldModel::MeshSource source;
    const std::vector<KRGLTFNode>& nodes = replacement.nodeTree().nodes();
    NodeMatrices matrices(nodes);
    for (int k = 0; k < static_cast<int>(nodes.size()); ++k) {
        source.parts.push_back({nodes[k].name, glm::vec3(matrices.of(k)[3]) * scale, nodes[k].parent, 0});
    }
    MeshGatherer gatherer(source, scale, static_cast<int>(nodes.size()));
    for (const auto& mesh : replacement.getMeshes()) {
        gatherer.add(*mesh);
    }
    if (source.rawVertices.empty() || source.faces.empty()) {
        std::cout << "[WorldModel] " << label << " has no triangles; RSC mesh kept\n";
        return false;
    }
    for (std::uint32_t i = 0; i < source.vertices.size(); ++i) {
        source.indices.push_back(i);
    }
    const KRTextureRGBA* texture = skinSourceOf(replacement);
    chooseSkin(source, texture, model);
    source.sprite.assign(static_cast<std::size_t>(KRWorldModel::kSpriteSide) * KRWorldModel::kSpriteSide, 0);
    model.replaceMesh(source);
    std::cout << "[WorldModel] replaced mesh with " << label << ": " << source.rawVertices.size() << " vertices, "
              << source.faces.size() << " faces, " << source.parts.size() << " parts"
              << (texture ? "" : ", RSC skin kept") << "\n";
    return true;
}

bool KRWorldModelReplacement::isAllowedModelPath(const std::string& path, const PathResolver& resolver,
                                                 std::string& reason)
{
    const fs::path given(path);
    if (std::any_of(given.begin(), given.end(), [](const fs::path& element) { return element == ".."; })) {
        reason = "the path climbs out of its folder";
        return false;
    }
    const auto canonical = PathResolver::weaklyCanonical(fs::absolute(given));
    if (!canonical) {
        reason = "the path cannot be resolved";
        return false;
    }
    for (const std::string& folder : {resolver.baseFolder(), resolver.modsPath(), userMapsFolder(resolver)}) {
        if (insideFolder(*canonical, folder)) {
            return true;
        }
    }
    reason = "outside the game's folders: " + canonical->string();
    return false;
}

int KRWorldModelReplacement::applyAll(V2MapRscFile& resources, const Overrides& overrides, const PathResolver& resolver)
{
    if (!resources.getDevice()) {
        return 0;   // a file read without a device has no drawable models to replace
    }
    KRGLTFModelLoader loader(*resources.getDevice());
    int replaced = 0;
    for (const auto& [index, override] : overrides) {
        if (override.model.empty()) {
            continue;
        }
        KRWorldModel* model = resources.getWorldModel(index);
        if (!model) {
            std::cout << "[WorldModel] object " << index << ": no such model in the RSC, " << override.model
                      << " not applied\n";
            continue;
        }
        std::string problem;
        std::shared_ptr<KRGLTFModel> loaded;
        if (isAllowedModelPath(override.model, resolver, problem)) {
            loaded = loader.load(override.model, 1.0f);
            problem = loaded ? std::string() : loader.getLastError();
        }
        if (!loaded) {
            std::cout << "[WorldModel] object " << index << ": " << override.model << " failed to load (" << problem
                      << "); RSC mesh kept\n";
            continue;
        }
        replaced += replaceMesh(*model, *loaded, override.modelScale, override.model) ? 1 : 0;
    }
    if (replaced > 0) {
        resources.updateMaxFootprintReach();
    }
    return replaced;
}
