// One loaded legacy model (.CAR character or .3DF prop) with its optional sidecar files: its
// renderable geometry and texture, one clip per animation, one sound and audio source per
// sound, per-face surface data, and on first request its skeleton, gait table, footprints,
// hand anchors, spine layout and synthesised clips. After construction the file's content
// never changes and may be read from any thread; the lazily built parts have their own locks.
#pragma once
#include "legacy/KRArmorMap.h"
#include "legacy/KRCarFormat.h"
#include "platform/KRPathUtilities.h"
#include "player/core/KRLocomotionClipSynthesizer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class KRAnimation;
class KRAudioSource;
class KRCarSkeleton;
class KRFootprintShapes;
class KRGaitTable;
class KRGeometry;
class KRTexture;
struct KRLocomotionRecipe;
struct KRStanceClipRecipe;
namespace libZQ2 {
class Sound;
}

class V2CarFile {
public:
    // Whether a model builds its 256 × 256 texture from the file's texels; on by default. Off,
    // the texture bytes are still read and bounds-checked but the model gets an empty texture,
    // for programs that only check model files (set before loading models).
    static bool s_buildTextures;

    // Loads the model. Throws when the file cannot be read to its end, its counts do not fit
    // the file, or a face names a vertex the model lacks; sidecar problems are only logged.
    explicit V2CarFile(const std::string& path, bool pixelPerfect = false,
                       KRPathUtilities::SidecarOverrides overrides = {});
    ~V2CarFile();
    V2CarFile(const V2CarFile&) = delete;
    V2CarFile& operator=(const V2CarFile&) = delete;

    std::shared_ptr<KRGeometry> getGeometry() const { return geometry; }

    // ---- clips (any thread) ----
    // "urn:index:" followed by decimal digits (at most 1000000) and nothing else.
    static bool parseIndexReference(const std::string& name, int& index);
    std::string clipNameFor(const std::string& name) const;
    std::shared_ptr<KRAnimation> findAnimation(const std::string& name) const;
    std::shared_ptr<KRAnimation> findAnimationLocked(const std::string& name) const;   // caller holds clipMutex
    std::weak_ptr<KRAnimation> getAnimationByName(const std::string& name) const;
    std::weak_ptr<KRAnimation> getFirstAnimation() const;
    int getAnimationDurationMs(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;
    bool hasAnimation(const std::string& name) const { return findAnimation(name) != nullptr; }

    // ---- sounds (any thread) ----
    std::shared_ptr<KRAudioSource> getSoundForAnimation(const std::string& clipName) const;
    std::shared_ptr<KRAudioSource> createSoundForAnimation(const std::string& clipName) const;
    std::shared_ptr<KRAudioSource> getSoundByName(const std::string& soundName) const;
    std::shared_ptr<KRAudioSource> createSoundByName(const std::string& soundName) const;
    std::string getSoundNameAt(int index) const;
    std::vector<std::string> getSoundNames() const;

    // ---- per-face tables (any thread; each image read once) ----
    std::shared_ptr<const std::vector<float>> armorGreys(const std::string& imagePath);
    std::shared_ptr<const std::vector<float>> meshArmor();
    std::shared_ptr<const std::vector<std::uint32_t>> faceColours(const std::string& imagePath);

    // ---- derived descriptions, built once on first request (any thread) ----
    const KRGaitTable* getGaitTable() const;
    const KRFootprintShapes* getFootprintShapes() const;
    const KRCarSkeleton* getSkeleton() const;
    const KRLocomotionClipSynthesizer::HandAnchors* getHandAnchors() const;
    const KRLocomotionClipSynthesizer::SpineLayout* getSpineLayout() const;

    // ---- synthesised clips (any thread) ----
    bool ensureLocomotionClips(const KRLocomotionRecipe& recipe);
    bool ensureStanceClips(const KRStanceClipRecipe& recipe);

    // ---- what the file held ----
    std::string name;
    std::vector<KRArmorMap::FaceUV> faceUVs;
    std::string rigPath;
    int vertexCountBeforeSubdivision = 0;
    bool hasMortalFaces = false;
    bool hasMaterialFaces = false;
    int mortalFaceCount = 0;
    std::map<std::string, std::shared_ptr<KRAnimation>> animations;
    std::vector<std::string> animationNames;
    std::set<std::string> fileAnimationNames;
    std::map<std::string, int> animationSoundIndex;
    std::shared_ptr<KRGeometry> geometry;
    std::vector<std::shared_ptr<libZQ2::Sound>> sounds;
    std::vector<std::shared_ptr<KRAudioSource>> audioSources;
    std::vector<int> animationSoundTable;

private:
    struct LoadState;

    void load_file(const std::string& path, bool pixelPerfect, const KRPathUtilities::SidecarOverrides& overrides);
    void readGeometryRecords(LoadState& state);
    void readTexture(LoadState& state, bool pixelPerfect);
    void applyTextureSidecars(LoadState& state, const KRPathUtilities::SidecarOverrides& overrides);
    void readResponseParameters(const std::string& configPath, KRTexture& texture);
    void readAnimations(LoadState& state);
    void subdivideFromRig(LoadState& state);
    void bakeFurFlags(LoadState& state);
    void makeClips(LoadState& state);
    void readSounds(LoadState& state);
    void bindSounds(LoadState& state);
    void summariseFaceFlags(const LoadState& state);
    void buildMesh(LoadState& state);
    void loadHitZones(const LoadState& state);

    std::shared_ptr<libZQ2::Sound> soundNamed(const std::string& soundName, int* index) const;
    std::shared_ptr<KRAnimation> bindClip() const;
    void buildGait() const;
    void buildSkeleton() const;
    bool buildLocomotionBase(const KRLocomotionRecipe& recipe);
    void buildGripClips(const KRLocomotionRecipe& recipe);
    bool buildStanceSet(const KRStanceClipRecipe& recipe, const std::string& suffix,
                        std::map<std::string, std::shared_ptr<KRAnimation>>& target);
    void buildStanceVariants(const KRStanceClipRecipe& recipe);
    std::shared_ptr<KRAnimation> stanceSourceClip(const std::string& clipName) const;
    bool insertDerivedClip(const std::string& clipName, const KRLocomotionClipSynthesizer::Clip& clip, const KRAnimation& model,
                           std::map<std::string, std::shared_ptr<KRAnimation>>& target, const char* shadowTag);
    void publishLateClips();

    std::map<std::string, std::shared_ptr<const std::vector<float>>> armorGreyCache;
    std::map<std::string, std::shared_ptr<const std::vector<std::uint32_t>>> faceColourCache;
    std::mutex armorMutex;
    std::shared_ptr<const std::vector<float>> meshArmorGreys;

    mutable std::unique_ptr<KRGaitTable> gaitTable;
    mutable std::unique_ptr<KRFootprintShapes> footprintShapes;
    mutable std::mutex gaitMutex;
    mutable std::atomic<bool> gaitBuilt{false};
    mutable std::unique_ptr<KRCarSkeleton> skeleton;
    mutable std::mutex skeletonMutex;
    mutable std::atomic<bool> skeletonBuilt{false};
    mutable std::unique_ptr<KRLocomotionClipSynthesizer::SpineLayout> spineLayout;
    mutable std::unique_ptr<KRLocomotionClipSynthesizer::HandAnchors> handAnchors;
    mutable std::atomic<bool> handAnchorsBuilt{false};
    mutable std::mutex handAnchorsMutex;
    mutable std::mutex spineLayoutMutex;
    mutable std::atomic<bool> spineLayoutBuilt{false};

    std::map<std::string, std::shared_ptr<KRAnimation>> derivedClips;
    mutable std::mutex clipMutex;
    std::atomic<bool> stanceSetBuilt{false};
    std::atomic<bool> locomotionBaseBuilt{false};
    std::map<std::string, std::shared_ptr<KRAnimation>> lateClips;
    std::atomic<int> lateClipCount{0};
    std::set<std::string> gripsTried;
    std::set<std::string> stanceVariantsTried;
};
