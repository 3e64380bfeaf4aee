// Clips a model lacks, synthesised from its skeleton on first request: the locomotion base
// set, the sets held in each weapon grip, and the stance clips with their variants. All
// builds run under clipMutex; the two base sets are published by their flags, the grip and
// variant clips by lateClipCount.
#include "legacy/assets/V2CarFile.h"

#include "legacy/KRAnimation.h"
#include "legacy/KRBuildOnce.h"
#include "platform/KRLogger.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/assets/KRClipViews.h"
#include "player/core/KRLocomotionRecipe.h"
#include "player/core/KRStanceClipRecipe.h"
#include "player/core/KRStanceClipSynthesizer.h"

#include <cmath>

namespace {

using Clip = KRLocomotionClipSynthesizer::Clip;

Clip stanceClip(std::vector<std::int16_t> data, int frames, int kps, int durationMs)
{
    Clip clip;
    clip.data = std::move(data);
    clip.frames = frames;
    clip.kps = kps;
    clip.durationMs = durationMs;
    return clip;
}

} // namespace

bool V2CarFile::insertDerivedClip(const std::string& clipName, const Clip& clip, const KRAnimation& model,
                                  std::map<std::string, std::shared_ptr<KRAnimation>>& target, const char* shadowTag)
{
    if (clipName.empty() || clip.frames <= 0) {
        return false;
    }
    if (shadowTag != nullptr && animations.count(clipName)) {
        krConsoleLine() << shadowTag << name << ": config recipe shadows the file's own '" << clipName << "'" << std::endl;
    }
    auto animation = std::make_shared<KRAnimation>(clipName, clip.kps, clip.frames, clip.durationMs);
    animation->setAnimationData(clip.data, model.getVertexCount(), model.faces(), model.originalVertices());
    animation->setSpeed(clip.speed);
    target[clipName] = std::move(animation);
    return true;
}

void V2CarFile::publishLateClips()
{
    lateClipCount.store(static_cast<int>(lateClips.size()));
}

// ---------------------------------------------------------------- locomotion

bool V2CarFile::ensureLocomotionClips(const KRLocomotionRecipe& recipe)
{
    if (recipe.enabled && !recipe.idle.empty()) {
        krBuildOnce(locomotionBaseBuilt, clipMutex, [&] { buildLocomotionBase(recipe); });
        if (!recipe.grips.empty() && findAnimation(recipe.idle)) {
            std::lock_guard<std::mutex> lock(clipMutex);
            buildGripClips(recipe);
        }
    }
    return findAnimation(recipe.idle) != nullptr;
}

bool V2CarFile::buildLocomotionBase(const KRLocomotionRecipe& recipe)
{
    const std::shared_ptr<KRAnimation> bind = bindClip();
    if (!bind) {
        krConsoleLine() << "[Locomotion] " << name << ": no clip to take the bind pose from" << std::endl;
        return false;
    }
    const KRCarSkeleton* bones = getSkeleton();
    if (bones == nullptr) {
        krConsoleLine() << "[Locomotion] " << name << ": no skeleton to pose" << std::endl;
        return false;
    }
    std::string error;
    const auto result = KRLocomotionClipSynthesizer::synthesize(*bones, krBindSourceOf(*bind), recipe, error);
    if (!result) {
        krConsoleLine() << "[Locomotion] " << name << ": " << error << std::endl;
        return false;
    }
    const auto& set = result->clips;
    const char* tag = "[Locomotion] ";
    for (const auto& [clip, slotName] : KRLocomotionClipSynthesizer::ClipSet::fixedSlots()) {
        insertDerivedClip(recipe.*slotName, set.*clip, *bind, derivedClips, tag);
    }
    for (const auto& named : set.flinches) {
        insertDerivedClip(named.name, named.clip, *bind, derivedClips, tag);
    }
    insertDerivedClip(recipe.reload, set.reload, *bind, derivedClips, tag);
    for (const auto* list : set.laterLists()) {
        for (const auto& named : *list) {
            insertDerivedClip(named.name, named.clip, *bind, derivedClips, tag);
        }
    }
    krConsoleLine() << "[Locomotion] " << name << ": built '" << recipe.idle << "', '" << recipe.walk << "' (" << set.walk.frames << " frames, "
              << set.walk.durationMs << " ms) and '" << recipe.run << "' (" << set.run.frames << " frames, " << set.run.durationMs
              << " ms) from the bind pose; stance drops the body " << std::lround(-result->groundShift) << "u" << std::endl;
    return true;
}

void V2CarFile::buildGripClips(const KRLocomotionRecipe& recipe)
{
    const std::shared_ptr<KRAnimation> bind = bindClip();
    const KRCarSkeleton* bones = getSkeleton();
    if (!bind || bones == nullptr) {
        return;
    }
    for (const KRGripSpec& grip : recipe.grips) {
        if (grip.name.empty() || !gripsTried.insert(grip.name).second) {
            continue;
        }
        std::string error;
        const auto result = KRLocomotionClipSynthesizer::synthesizeGrip(*bones, krBindSourceOf(*bind), recipe, grip, error);
        if (!result) {
            krConsoleLine() << "[Locomotion] " << name << ": grip '" << grip.name << "': " << error << std::endl;
            continue;
        }
        int built = 0;
        auto insert = [&](const std::string& clipName, const Clip& clip) {
            // A slot the recipe leaves unnamed is not made in the grip either.
            if (!clipName.empty() && insertDerivedClip(KRGripClips::name(clipName, grip.name), clip, *bind, lateClips, nullptr)) {
                ++built;
            }
        };
        const auto& set = result->clips;
        for (const auto& [clip, slotName] : KRLocomotionClipSynthesizer::ClipSet::fixedSlots()) {
            insert(recipe.*slotName, set.*clip);
        }
        for (const auto& named : set.flinches) {
            insert(named.name, named.clip);
        }
        insert(recipe.reload, set.reload);
        for (const auto* list : set.laterLists()) {
            for (const auto& named : *list) {
                insert(named.name, named.clip);
            }
        }
        const std::pair<const std::string*, std::pair<const std::string*, const Clip*>> held[] = {
            {&recipe.draw, {&grip.drawClip, &result->draw}}, {&recipe.holster, {&grip.holsterClip, &result->holster}}};
        for (const auto& [recipeName, fileChoice] : held) {
            const auto& [fileClip, synthesised] = fileChoice;
            if (recipeName->empty()) {
                continue;
            }
            const auto own = fileClip->empty() ? animations.end() : animations.find(*fileClip);
            if (own != animations.end()) {
                lateClips[KRGripClips::name(*recipeName, grip.name)] = own->second;
                ++built;
                continue;
            }
            if (!fileClip->empty()) {
                krConsoleLine() << "[Locomotion] " << name << ": grip '" << grip.name << "' names clip '" << *fileClip
                          << "', which the model lacks; synthesizing" << std::endl;
            }
            insert(*recipeName, *synthesised);
        }
        insert(recipe.unsling, result->unsling);
        insert(recipe.sling, result->sling);
        publishLateClips();
        auto line = krConsoleLine();
        line << "[Locomotion] " << name << ": built " << built << " clips held in grip '" << grip.name << "'";
        if (result->reachShort[0] > 0.0f || result->reachShort[1] > 0.0f) {
            line << " (reach short by " << std::lround(result->reachShort[0] * 100.0f) << "% / "
                 << std::lround(result->reachShort[1] * 100.0f) << "% of an arm)";
        }
        line << std::endl;
    }
}

// ---------------------------------------------------------------- stance

bool V2CarFile::ensureStanceClips(const KRStanceClipRecipe& recipe)
{
    if (recipe.enabled && !recipe.base.empty() && !recipe.crouch.empty() && !recipe.stand.empty()) {
        krBuildOnce(stanceSetBuilt, clipMutex, [&] { buildStanceSet(recipe, std::string(), derivedClips); });
        if (!recipe.variants.empty() && findAnimation(recipe.crouch) && findAnimation(recipe.stand)) {
            std::lock_guard<std::mutex> lock(clipMutex);
            buildStanceVariants(recipe);
        }
    }
    return findAnimation(recipe.crouch) && findAnimation(recipe.stand);
}

std::shared_ptr<KRAnimation> V2CarFile::stanceSourceClip(const std::string& clipName) const
{
    return findAnimationLocked(clipName);
}

bool V2CarFile::buildStanceSet(const KRStanceClipRecipe& recipe, const std::string& suffix,
                               std::map<std::string, std::shared_ptr<KRAnimation>>& target)
{
    const std::string baseName = recipe.base + suffix;
    const std::shared_ptr<KRAnimation> base = stanceSourceClip(baseName);
    if (!base) {
        krConsoleLine() << "[StanceClips] " << name << ": base clip '" << baseName << "' not in model" << std::endl;
        return false;
    }
    const KRCarSkeleton* bones = getSkeleton();
    if (bones == nullptr) {
        krConsoleLine() << "[StanceClips] " << name << ": no skeleton to pose" << std::endl;
        return false;
    }
    const KRCarSkeleton::ClipSource baseSource = krClipSourceOf(baseName, *base);
    std::string error;
    auto result = KRStanceClipSynthesizer::synthesize(*bones, baseSource, recipe.baseFrame, recipe.spec, error);
    if (!result) {
        krConsoleLine() << "[StanceClips] " << name << ": " << error << std::endl;
        return false;
    }
    const char* tag = "[StanceClips] ";
    insertDerivedClip(recipe.crouch + suffix, stanceClip(std::move(result->crouch), result->frames, result->kps, result->durationMs), *base,
                      target, tag);
    insertDerivedClip(recipe.stand + suffix, stanceClip(std::move(result->stand), result->frames, result->kps, result->durationMs), *base,
                      target, tag);

    auto crouchVariant = [&](const KRStanceClipRecipe::Variant& variant, bool reportMissing) {
        const std::string sourceName = variant.source + suffix;
        const std::shared_ptr<KRAnimation> source = stanceSourceClip(sourceName);
        if (!source) {
            if (reportMissing) {
                krConsoleLine() << "[StanceClips] " << name << ": no clip '" << sourceName << "' to crouch" << std::endl;
            }
            return;
        }
        const std::string clipName = variant.name + suffix;
        std::string problem;
        auto data = KRStanceClipSynthesizer::synthesizeCrouched(*bones, baseSource, recipe.baseFrame, recipe.spec,
                                                                krClipSourceOf(sourceName, *source), problem);
        if (!data) {
            krConsoleLine() << "[StanceClips] " << name << ": '" << clipName << "': " << problem << std::endl;
            return;
        }
        insertDerivedClip(clipName, stanceClip(std::move(*data), source->getFrameCount(), source->getKps(), source->getDurationMs()),
                          *source, target, tag);
        krConsoleLine() << "[StanceClips] " << name << ": built '" << clipName << "' from " << sourceName << std::endl;
    };
    for (const auto& variant : recipe.crouched) {
        crouchVariant(variant, suffix.empty());
    }
    if (!suffix.empty()) {
        for (const auto& variant : recipe.gripped) {
            crouchVariant(variant, false);
        }
    }
    const std::pair<const std::string*, const KRJumpClipSpec*> jumps[] = {{&recipe.jump, &recipe.jumpClip},
                                                                          {&recipe.jumpMove, &recipe.jumpMoveClip}};
    for (const auto& [jumpName, jump] : jumps) {
        if (jumpName->empty()) {
            continue;
        }
        const std::string clipName = *jumpName + suffix;
        int kps = 0;
        std::string problem;
        auto data = KRStanceClipSynthesizer::synthesizeJump(*bones, baseSource, recipe.baseFrame, *jump, kps, problem);
        if (!data) {
            krConsoleLine() << "[StanceClips] " << name << ": jump '" << clipName << "': " << problem << std::endl;
            continue;
        }
        const int durationMs = kps > 0 ? jump->frames * 1000 / kps : 0;
        insertDerivedClip(clipName, stanceClip(std::move(*data), jump->frames, kps, durationMs), *base, target, tag);
        krConsoleLine() << "[StanceClips] " << name << ": built jump '" << clipName << "' (" << jump->frames << " frames, " << durationMs << " ms)"
                  << std::endl;
    }
    return true;
}

void V2CarFile::buildStanceVariants(const KRStanceClipRecipe& recipe)
{
    for (const std::string& suffix : recipe.variants) {
        if (suffix.empty() || stanceVariantsTried.count(suffix) || !stanceSourceClip(recipe.base + suffix)) {
            continue;
        }
        stanceVariantsTried.insert(suffix);
        buildStanceSet(recipe, suffix, lateClips);
        publishLateClips();
    }
}
