// The model record: class-wide state, construction and GPU upload, clones that share buffers,
// per-face transparency and bounds.
#include "world/core/KRGeometry.h"

#include "legacy/KRAnimationTexture.h"
#include "legacy/KRBoneSway.h"
#include "legacy/KRTexture.h"
#include "render/core/KRFurSway.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <glm/common.hpp>

#include <stdexcept>

namespace {

template <typename Map>
Map cacheWithLoadFactorOne()
{
    Map map;
    map.max_load_factor(1.0f);
    return map;
}

} // namespace

KRRhiDevice* KRGeometry::s_shaderDevice = nullptr;
std::unordered_map<std::string, std::shared_ptr<ShaderProgram>> KRGeometry::s_shader_cache =
    cacheWithLoadFactorOne<std::unordered_map<std::string, std::shared_ptr<ShaderProgram>>>();
std::string KRGeometry::s_shader_base_path;
bool KRGeometry::s_shader_path_initialized = false;
bool KRGeometry::s_low_quality_shaders = false;
bool KRGeometry::s_ray_query_shaders = false;
bool KRGeometry::s_ray_query_multisampled = true;
KRRayVisibility* KRGeometry::s_rayVisibility = nullptr;
KRRhiTopLevelAS* KRGeometry::s_rayScene = nullptr;
KRRhiTopLevelAS* KRGeometry::s_rayCreatures = nullptr;
KRRhiBuffer* KRGeometry::s_rayCutouts = nullptr;
KRRhiTexture* KRGeometry::s_rayMasks = nullptr;
bool KRGeometry::s_tessellation_requested = false;
std::int32_t KRGeometry::s_tessellation_supported = -1;
float KRGeometry::s_tessellation_target_size = 0.03f;
float KRGeometry::s_tessellation_max_level = 5.0f;
float KRGeometry::s_tessellation_curvature = 1.0f;
bool KRGeometry::s_wind_enabled = false;
float KRGeometry::s_wind_strength = 0.0f;
float KRGeometry::s_wind_speed = 2.0f;
float KRGeometry::s_wind_gust_speed_scale = 1.8f;
float KRGeometry::s_wind_gust_amp_scale = 0.6f;
float KRGeometry::s_wind_tremor_scale = 1.0f;
float KRGeometry::s_wind_sway_fraction = 0.026f;
std::int32_t KRGeometry::s_wind_min_instances = 20;
glm::vec2 KRGeometry::s_wind_direction{1.0f, 0.0f};
bool KRGeometry::s_wind_config_loaded = false;
KRGeometry::BoneSwayTuning KRGeometry::s_bone_sway_tuning;
float KRGeometry::s_global_visibility_multiplier = 1.0f;
float KRGeometry::s_global_sun_strength = 1.0f;
float KRGeometry::s_global_ambient_scale = 1.0f;
glm::vec3 KRGeometry::s_global_sun_color{1.0f, 0.88f, 0.7f};
float KRGeometry::s_global_dawn_fog_intensity = 0.0f;
float KRGeometry::s_global_creature_vision = 0.0f;
float KRGeometry::s_global_underwater_clarity = 0.0f;
glm::vec4 KRGeometry::s_global_distance_color{0.7f, 0.8f, 0.9f, 1.0f};
bool KRGeometry::s_global_distance_color_valid = false;
std::int32_t KRGeometry::s_global_time_of_day = 0;
std::int32_t KRGeometry::s_global_light_amp_mode = 0;
bool KRGeometry::s_global_hdr_enabled = false;
bool KRGeometry::s_debug_mortal_faces = false;
float KRGeometry::s_mortal_highlight = 0.0f;
std::array<float, 5> KRGeometry::s_highlight_spec{100.0f, 0.0f, 0.0f, 0.0f, 0.0f};
glm::vec3 KRGeometry::s_highlight_viewer{0.0f};
bool KRGeometry::s_highlight_armed = false;
std::thread::id KRGeometry::s_gl_thread_id = std::this_thread::get_id();
std::unordered_map<std::string, std::shared_ptr<KRAnimationTexture>> KRGeometry::s_animation_cache =
    cacheWithLoadFactorOne<std::unordered_map<std::string, std::shared_ptr<KRAnimationTexture>>>();
std::mutex KRGeometry::s_animation_cache_mutex;
KRGeometrySettings KRGeometry::s_settings;

KRGeometry::KRGeometry() = default;

KRGeometry::KRGeometry(std::vector<Vertex> vertexList, std::vector<std::uint32_t> indexList, std::shared_ptr<KRTexture> skin,
                       std::string shaderName)
    : vertices(std::move(vertexList)), indices(std::move(indexList)), texture(std::move(skin))
{
    computeFaceTransparencyRatios();
    loadObjectIntoMemoryBuffer(shaderName);
    currentFrame = 0;
    if (!vertices.empty()) {
        staticBounds = currentBounds = boundsOfVertices();
    }
}

// Members are released in reverse order of declaration, as the record owns them.
KRGeometry::~KRGeometry() = default;

void KRGeometry::setShaderDevice(KRRhiDevice* device) { s_shaderDevice = device; }

void KRGeometry::configure(KRGeometrySettings settings)
{
    s_settings = std::move(settings);
    s_shader_path_initialized = false;
    s_wind_config_loaded = false;
}

KRRhiDevice& KRGeometry::requireDevice()
{
    if (s_shaderDevice == nullptr) {
        throw std::runtime_error(kNoDeviceMessage);
    }
    return *s_shaderDevice;
}

KRRhiVertexLayout KRGeometry::modelVertexLayout()
{
    using F = KRRhiVertexFormat;
    KRRhiVertexLayout layout;
    layout.buffers[0] = {kVertexStride, KRRhiPerVertex};
    layout.buffers[1] = {kInstanceStride, KRRhiPerInstance};
    layout.bufferCount = 2;
    const KRRhiVertexAttribute attributes[] = {
        {0, 0, 0, F::Float3},   {1, 0, 12, F::Float2},  {2, 0, 20, F::Float3},  {3, 0, 32, F::Float},
        {9, 0, 36, F::UInt},    {8, 0, 40, F::UInt},    {10, 0, 44, F::Float3}, {11, 0, 56, F::Float},
        {12, 0, 0, F::Float3},  {13, 0, 60, F::Float2}, {4, 1, 0, F::Float4},   {5, 1, 16, F::Float4},
        {6, 1, 32, F::Float4},  {7, 1, 48, F::Float4},
    };
    for (const KRRhiVertexAttribute& attribute : attributes) {
        layout.attributes[layout.attributeCount++] = attribute;
    }
    return layout;
}

void KRGeometry::loadObjectIntoMemoryBuffer(const std::string& shaderName)
{
    const bool keptUIShader = isUIShader;
    setShader(shaderName);
    isUIShader = keptUIShader;
    KRRhiDevice& device = requireDevice();
    vertexBuffer = device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, vertices.size() * sizeof(Vertex)},
                                       vertices.empty() ? nullptr : vertices.data(), "Geometry vertices");
    drawVertexBuffer = vertexBuffer.get();
    restPositions.clear();
    restPositions.reserve(vertices.size());
    for (const Vertex& vertex : vertices) {
        restPositions.push_back(vertex.position);
    }
    indexBuffer = device.createBuffer({KRRhiIndexData, KRRhiBufferStatic, indices.size() * sizeof(std::uint32_t)},
                                      indices.empty() ? nullptr : indices.data(), "Geometry indices");
    drawIndexBuffer = indexBuffer.get();
    instanceCount = 0;
    instanceBuffer = device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "Geometry instances");
    vertexLayout = modelVertexLayout();
}

std::shared_ptr<KRGeometry> KRGeometry::cloneSharedBuffers(const std::shared_ptr<KRGeometry>& source)
{
    auto clone = std::make_shared<KRGeometry>();
    clone->bufferSource = source;
    clone->ownsVertexBuffer = false;
    clone->vertices = source->vertices;
    clone->restPositions = source->restPositions;
    clone->staticBounds = source->staticBounds;
    clone->currentBounds = source->currentBounds;
    clone->indices = source->indices;
    clone->texture = source->texture;
    clone->shader = source->shader;
    clone->faceTransparency = source->faceTransparency;
    clone->hitZoneDefs = source->hitZoneDefs;
    clone->faceHitZones = source->faceHitZones;
    clone->usesTessellation = source->usesTessellation;
    clone->drawVertexBuffer = source->drawVertexBuffer;
    clone->drawIndexBuffer = source->drawIndexBuffer;
    clone->vertexLayout = source->vertexLayout;
    clone->instanceBuffer =
        requireDevice().createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "Geometry instances");
    return clone;
}

void KRGeometry::computeFaceTransparencyRatios()
{
    const std::size_t triangles = indices.size() / 3;
    faceTransparency.resize(triangles, 0.0f);
    if (!texture || indices.size() < 3) {
        return;
    }
    constexpr std::uint32_t kDoubleSidedOpacity = 0x1 | 0x4;
    std::size_t transparent = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        Vertex* corners[3] = {&vertices.at(indices[3 * t]), &vertices.at(indices[3 * t + 1]), &vertices.at(indices[3 * t + 2])};
        if ((corners[0]->flags & kDoubleSidedOpacity) == kDoubleSidedOpacity) {
            const float share = texture->computeTransparencyInUVTriangle(corners[0]->uv, corners[1]->uv, corners[2]->uv);
            faceTransparency[t] = share;
            for (Vertex* corner : corners) {
                corner->transparency = share;
            }
        }
        transparent += faceTransparency[t] > 0.0f ? 1 : 0;
    }
    transparentFaceRatio = static_cast<float>(transparent) / static_cast<float>(triangles);
}

KRGeometry::Bounds KRGeometry::boundsOfVertices() const
{
    Bounds bounds{glm::vec3(1.0e30f), glm::vec3(-1.0e30f)};
    for (const Vertex& vertex : vertices) {
        bounds.first = glm::min(bounds.first, vertex.position);
        bounds.second = glm::max(bounds.second, vertex.position);
    }
    return bounds;
}

void KRGeometry::computeStaticBounds()
{
    if (!vertices.empty()) {
        staticBounds = currentBounds = boundsOfVertices();
    }
}

float KRGeometry::getFaceTransparencyByTriangleIndex(int triangle) const
{
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= faceTransparency.size()) {
        return 0.0f;
    }
    return faceTransparency[triangle];
}

void KRGeometry::saveTextureAsBMP(const std::string& path) const
{
    if (texture) {
        texture->saveToBMPFile(path);
    }
}

void KRGeometry::writeVerticesToDrawBuffer()
{
    if (drawVertexBuffer != nullptr) {
        drawVertexBuffer->write(vertices.empty() ? nullptr : vertices.data(), vertices.size() * sizeof(Vertex));
    }
}
