// What a model works out from its clips on first request: skeleton, gait table, footprints,
// hand anchors and spine layout. Each is built once under its own lock and then published;
// a build that finds nothing is final too.
#include "legacy/assets/V2CarFile.h"

#include "ai/core/KRGaitTable.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRBuildOnce.h"
#include "platform/KRLogger.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/assets/KRClipViews.h"
#include "legacy/KRRigSpec.h"
#include "world/core/KRFootprintShapes.h"

#include <algorithm>
#include <cctype>

std::shared_ptr<KRAnimation> V2CarFile::bindClip() const
{
    for (const auto& [clipName, clip] : animations) {
        if (clip && !clip->originalVertices().empty()) {
            return clip;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- gait table and footprints

void V2CarFile::buildGait() const
{
    std::shared_ptr<KRAnimation> chosen;
    std::string chosenName;
    for (const auto& [clipName, clip] : animations) {
        if (!clip) {
            continue;
        }
        std::string upper = clipName;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (upper.find("WALK") != std::string::npos || upper.find("WLK") != std::string::npos || upper.find("RUN") != std::string::npos) {
            chosen = clip;
            chosenName = clipName;
            break;
        }
    }
    const bool byName = chosen != nullptr;
    if (!chosen) {
        for (const auto& [clipName, clip] : animations) {
            if (clip && (!chosen || clip->getFrameCount() > chosen->getFrameCount())) {
                chosen = clip;
                chosenName = clipName;
            }
        }
    }
    if (!chosen) {
        return;
    }
    const std::vector<std::uint32_t> triangles = krTriangleListOf(*chosen);
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    const KRGaitTable::FrameSource source = krFrameSourceOf(*chosen);
    auto table = std::make_unique<KRGaitTable>();
    if (table->buildClusters(source)) {
        for (const auto& [clipName, clip] : animations) {
            const KRGaitTable::FrameSource frames = clip ? krFrameSourceOf(*clip) : KRGaitTable::FrameSource{};
            if (frames.position) {
                table->bake(clipName, frames);
            }
        }
        krConsoleLine() << "[GaitTable] " << name << ": " << table->clusters.size() << " contact clusters across " << animations.size()
                  << " clips" << std::endl;
        if (byName && triangleCount > 0) {
            footprintShapes = KRFootprintShapes::buildFromGait(*table, chosenName, source, triangles.data(), triangleCount);
        }
        gaitTable = std::move(table);
    } else {
        krConsoleLine() << "[GaitTable] " << name << ": no usable ground contact, falling back to bind-pose probes" << std::endl;
    }
    if (!footprintShapes && triangleCount > 0) {
        const std::vector<glm::vec3> bind = krBindPositionsOf(*chosen);
        footprintShapes = KRFootprintShapes::buildFromPose(bind.data(), static_cast<int>(bind.size()), triangles.data(), triangleCount);
    }
    if (footprintShapes) {
        const auto& contacts = footprintShapes->contacts;
        const auto soles = std::count_if(contacts.begin(), contacts.end(),
                                         [](const KRFootprintShapes::Shape& s) { return !s.mask.empty() && s.halfSize > 0.0f; });
        krConsoleLine() << "[Footprints] " << name << ": " << soles << " of " << contacts.size() << " contacts have a sole" << std::endl;
    }
}

const KRGaitTable* V2CarFile::getGaitTable() const
{
    krBuildOnce(gaitBuilt, gaitMutex, [this] { buildGait(); });
    return gaitTable.get();
}

const KRFootprintShapes* V2CarFile::getFootprintShapes() const
{
    getGaitTable();
    return footprintShapes.get();
}

// ---------------------------------------------------------------- skeleton

void V2CarFile::buildSkeleton() const
{
    const std::shared_ptr<KRAnimation> bind = bindClip();
    if (!bind) {
        return;
    }
    const std::vector<glm::vec3> positions = krBindPositionsOf(*bind);
    std::vector<std::int16_t> owners;
    for (const CarVertex& v : bind->originalVertices()) {
        owners.push_back(v.owner);
    }
    const std::vector<std::uint32_t> triangles = krTriangleListOf(*bind);
    std::vector<KRCarSkeleton::ClipSource> sources;
    for (const auto& [clipName, clip] : animations) {
        if (clip && fileAnimationNames.count(clipName)) {
            KRCarSkeleton::ClipSource source = krClipSourceOf(clipName, *clip);
            if (source.vertexAt) {
                sources.push_back(std::move(source));
            }
        }
    }
    if (!sources.empty()) {
        KRCarSkeleton::BuildInput input;
        input.vertexCount = static_cast<int>(positions.size());
        input.positions = positions.data();
        input.owners = owners.data();
        input.indices = triangles.data();
        input.triangleCount = static_cast<int>(triangles.size() / 3);
        input.clips = sources.data();
        input.clipCount = static_cast<int>(sources.size());
        input.maxFrames = 160;
        skeleton = KRCarSkeleton::build(input);
    }
    if (!skeleton) {
        krConsoleLine() << "[CarSkeleton] " << name << ": no recoverable rig (owner field flattened at export)" << std::endl;
        return;
    }
    krConsoleLine() << "[CarSkeleton] " << name << ": " << skeleton->bones.size() << " bones recovered from " << sources.size() << " clips ("
              << skeleton->memoryFootprint() / 1024 << " KB)" << std::endl;
    if (rigPath.empty()) {
        return;
    }
    std::string error;
    std::optional<KRRigSpec> rig = KRRigSpec::load(rigPath, &error);
    if (!rig) {
        krConsoleLine() << "[CarSkeleton] " << name << ": rig " << rigPath << " refused (" << error << ")" << std::endl;
        return;
    }
    if (vertexCountBeforeSubdivision > 0 && vertexCountBeforeSubdivision == rig->vertexCount) {
        rig->vertexCount = 0;   // written for the mesh before the loader subdivided it
    }
    const std::vector<std::string> changes = skeleton->applyRig(*rig);
    krConsoleLine() << "[CarSkeleton] " << name << ": rig " << rigPath << " applied, " << changes.size() << " change(s)" << std::endl;
    for (const std::string& change : changes) {
        krConsoleLine() << "[CarSkeleton]   " << change << std::endl;
    }
}

const KRCarSkeleton* V2CarFile::getSkeleton() const
{
    krBuildOnce(skeletonBuilt, skeletonMutex, [this] { buildSkeleton(); });
    return skeleton.get();
}

// ---------------------------------------------------------------- hand anchors and spine layout

const KRLocomotionClipSynthesizer::HandAnchors* V2CarFile::getHandAnchors() const
{
    krBuildOnce(handAnchorsBuilt, handAnchorsMutex, [this] {
        const std::shared_ptr<KRAnimation> bind = bindClip();
        const KRCarSkeleton* bones = bind ? getSkeleton() : nullptr;
        if (bones == nullptr) {
            return;
        }
        std::string error;
        if (auto anchors = KRLocomotionClipSynthesizer::handAnchors(*bones, krBindSourceOf(*bind), error)) {
            handAnchors = std::make_unique<KRLocomotionClipSynthesizer::HandAnchors>(*anchors);
        } else {
            krConsoleLine() << "[HeldWeapon] " << name << ": no hands to hold a weapon (" << error << ")" << std::endl;
        }
    });
    return handAnchors.get();
}

const KRLocomotionClipSynthesizer::SpineLayout* V2CarFile::getSpineLayout() const
{
    krBuildOnce(spineLayoutBuilt, spineLayoutMutex, [this] {
        const std::shared_ptr<KRAnimation> bind = bindClip();
        const KRCarSkeleton* bones = bind ? getSkeleton() : nullptr;
        if (bones == nullptr) {
            return;
        }
        std::string error;
        if (auto layout = KRLocomotionClipSynthesizer::spineLayout(*bones, krBindSourceOf(*bind), error)) {
            spineLayout = std::make_unique<KRLocomotionClipSynthesizer::SpineLayout>(*layout);
        } else {
            krConsoleLine() << "[Locomotion] " << name << ": no spine twist (" << error << ")" << std::endl;
        }
    });
    return spineLayout.get();
}
