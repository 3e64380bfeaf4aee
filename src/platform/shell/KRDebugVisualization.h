// Process-wide stores of short-lived diagnostic records: impacts, impact markers, debug spheres,
// trophy slots, foot contacts and the last raycast. Gameplay code reports into them, the entry
// point ages them once per frame and the debug overlay reads them. Nothing here affects gameplay.
//
// Main thread only: the stores have no lock. Times are seconds of krClockSeconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct ImpactEvent {
    glm::vec3 position{0.0f};
    std::string surface;
    float distance = 0.0f;
    float damage = 0.0f;
    double time = 0.0;
    std::string kind;
    std::string objectName;
    std::int32_t objectIndex = -1;
    std::int32_t instanceIndex = -1;
    glm::vec3 normal{0.0f};
    glm::vec3 direction{0.0f};
    std::int32_t tileX = -1;
    std::int32_t tileZ = -1;
    std::int32_t faceIndex = -1;
};

struct VisualImpactMarker {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    double time = 0.0;
    float scale = 0.25f;
};

struct DebugSphere {
    glm::vec3 position{0.0f};
    float radius = 0.0f;
    glm::vec3 color{0.0f};
    double time = 0.0;
};

struct TrophySlotDebug {
    glm::vec3 slotPosition{0.0f};
    glm::vec3 standPosition{0.0f};
    glm::vec3 facing{0.0f};
    std::int32_t slotIndex = 0;
    std::string name;
};

struct FootContactDebugMarker {
    glm::vec3 position{0.0f};
    float size = 0.0f;       // the contact's radius in world units
    float intensity = 0.0f;  // the creature's contact intensity
    float contact = 0.0f;    // 0..1, how firmly the foot is planted
    double time = 0.0;
};

struct RaycastDebugInfo {
    bool valid = false;
    std::string surface;
    std::string zone;
    std::int32_t faceIndex = -1;
    std::uint32_t faceFlags = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    float damageMultiplier = 1.0f;
    bool critical = false;
    bool mortal = false;
    double time = 0.0;
    glm::vec3 rayOrigin{0.0f};
    glm::vec3 rayDirection{0.0f};
    glm::vec3 targetPosition{0.0f};
    float rayLength = 0.0f;  // readers show the ray only while it is positive
};

constexpr std::size_t MAX_IMPACT_HISTORY = 10;
constexpr std::size_t MAX_FOOT_CONTACT_MARKERS = 256;
constexpr double IMPACT_MARKER_LIFETIME = 10.0;
constexpr double DEBUG_SPHERE_LIFETIME = 10.0;
constexpr double FOOT_CONTACT_FOOTFALL_LIFETIME = 4.0;

extern std::vector<ImpactEvent> recentImpacts;              // newest first, at most MAX_IMPACT_HISTORY
extern std::vector<VisualImpactMarker> visualImpactMarkers; // oldest first
extern std::vector<DebugSphere> debugSpheres;               // oldest first
extern std::vector<TrophySlotDebug> trophySlotDebugInfo;    // kept by the trophy room
extern std::vector<FootContactDebugMarker> footContactLive;      // this frame's contacts
extern std::vector<FootContactDebugMarker> footContactFootfalls; // oldest first
extern RaycastDebugInfo lastRaycastHit;
extern std::vector<glm::mat4> impactMarkerTransforms;       // one per live impact marker

void addImpactEvent(const glm::vec3& position, const glm::vec3& normal, const std::string& surface, float distance,
                    float damage, const std::string& kind);
void addFaceIntersectionEvent(const glm::vec3& position, const std::string& surface, float distance,
                              const glm::vec3& normal, const glm::vec3& direction, std::int32_t tileX,
                              std::int32_t tileZ, std::int32_t faceIndex, const std::string& objectName,
                              std::int32_t objectIndex, std::int32_t instanceIndex);
void addDebugSphere(const glm::vec3& position, float radius, const glm::vec3& color, const std::string& label);
void updateRaycastDebug(const std::string& surface, const std::string& zone, std::int32_t faceIndex,
                        const glm::vec3& point, const glm::vec3& normal, float distance, float damageMultiplier,
                        bool critical, bool mortal, std::uint32_t faceFlags);
void setRaycastRayInfo(const glm::vec3& rayOrigin, const glm::vec3& rayDirection, float rayLength,
                       const glm::vec3& targetPosition);

void beginFootContactDebugFrame();
// A footfall drops the oldest footfall when the store is full; a live contact past the
// per-frame limit is ignored.
void addFootContactMarker(const glm::vec3& position, float size, float intensity, float contact, bool footfall,
                          double time);
void updateFootContactDebug(double now);

// Drops markers older than their lifetime and rebuilds impactMarkerTransforms.
void updateImpactMarkers(double now);
// Drops expired spheres, with a log line only when any expired.
void updateTraceLines(double now);

// The placement of one impact marker at a time: raised off the surface along its normal, the
// mesh's +Y turned onto the normal, growing to full scale over the first half second.
glm::mat4 impactMarkerTransform(const VisualImpactMarker& marker, double now);
// The cyan-yellow-red ramp of a foot contact's intensity.
glm::vec3 footContactColor(float intensity);

// Empties every store but lastRaycastHit (the session-end clearing).
void clearDebugVisualizationStores();
