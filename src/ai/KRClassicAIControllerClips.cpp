// Clips: the clip of each phase, playing a clip, the random idle and detection choices, and the
// optional clip log ("KR_AI_ANIM_LOG").
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureVoiceProfile.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

namespace {

bool clipLogEnabled()
{
    static const bool enabled = std::getenv("KR_AI_ANIM_LOG") != nullptr;
    return enabled;
}

std::mutex& clipLogMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Whether the (creature, clip) pair is reported for the first time in this process.
bool firstMissingClipReport(const std::string& creature, const std::string& clip)
{
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> reported;
    std::lock_guard lock(mutex);
    return reported.emplace(creature, clip).second;
}

} // namespace

bool KRClassicAIController::hasClip(const std::string& name) const
{
    if (name.empty() || !model) return false;
    const auto clip = model->findAnimation(name);
    return clip && clip->getDurationMs() > 0;
}

std::string KRClassicAIController::orElse(const std::string& first, const std::string& second) const
{
    return first.empty() ? second : first;
}

std::string KRClassicAIController::getPhaseAnimation()
{
    switch (phase) {
    case AIPhase::RUN: return state == AIState::ACTIVE ? orElse(config.chargeAnim, config.runAnim) : config.runAnim;
    case AIPhase::WALK: return config.walkAnim;
    case AIPhase::SLIDE: return orElse(config.slideAnim, config.runAnim);
    case AIPhase::SWIM: return orElse(config.swimAnim, config.walkAnim);
    case AIPhase::JUMP: return orElse(config.jumpAnim, config.runAnim);
    case AIPhase::DIE: return config.dieAnim;
    case AIPhase::EAT: {
        const bool killClip = killTypeIndex >= 0 && killTypeIndex < static_cast<std::int32_t>(config.killTypes.size());
        const std::string eat = killClip ? config.killTypes[static_cast<std::size_t>(killTypeIndex)].animation : config.eatAnim;
        return orElse(eat, config.runAnim);
    }
    case AIPhase::SLEEP: return orElse(config.sleepAnim, config.dieAnim);
    case AIPhase::IDLE: return orElse(phaseClip, config.walkAnim);
    case AIPhase::DETECT_SIGHT: return orElse(phaseClip, selectDetectAnim(false));
    case AIPhase::DETECT_SMELL: return orElse(phaseClip, selectDetectAnim(true));
    case AIPhase::ROAR: return orElse(config.roarAnim, config.runAnim);
    case AIPhase::FLY_UP: return orElse(config.flyUpAnim, config.walkAnim);
    case AIPhase::FLY_DOWN: return orElse(config.flyDownAnim, config.walkAnim);
    case AIPhase::FALL: return orElse(config.fallAnim, config.dieAnim);
    case AIPhase::TAKEOFF: return config.perch.takeoffAnim;
    case AIPhase::LANDING: return config.perch.landAnim;
    case AIPhase::LANDED: return orElse(currentAnimation, config.perch.walkAnim);
    case AIPhase::AFLOAT: return orElse(currentAnimation, config.perch.swimAnim);
    case AIPhase::STUNNED:
        return orElse(config.stunAnim, config.idleAnims.empty() ? config.walkAnim : config.idleAnims.front());
    }
    return config.walkAnim;
}

bool KRClassicAIController::limpsInFog(const std::string& name) const
{
    return inFog && !dead && config.maxHealth > 0.0f && health / config.maxHealth < config.fogCriticalHealthRatio &&
           !config.runAnim.empty() && !config.walkAnim.empty() && name == config.runAnim;
}

void KRClassicAIController::setAnimation(const std::string& requested, bool loop)
{
    const std::string name = limpsInFog(requested) ? config.walkAnim : requested;
    if (name.empty()) return;
    if (name == currentAnimation) {
        animationLooping = loop;
        return;
    }
    const auto clip = model ? model->findAnimation(name) : nullptr;
    if (!clip) {
        reportMissingClip(name);
        return;
    }
    if (clipLogEnabled()) logClipChange(name);
    if (geometry && !currentAnimation.empty()) geometry->beginAnimationCrossFade(krClockSeconds(), geometry->crossFadeDuration);
    currentAnimation = name;
    animationStartTime = krClockSeconds();
    animationLooping = loop;
    animationFrameTime = 0.0f;
    clipTimer = 0.0f;
    animationDurationMs = clip->getDurationMs();
    voiceEatClip(name);
}

void KRClassicAIController::voiceEatClip(const std::string& name)
{
    if (phase != AIPhase::EAT || !audioManager || name == lastVoicedClip) return;
    const std::shared_ptr<KRAudioSource> source = audio.voices().voice(name);
    if (source && !source->isPlaying()) {
        const float reach = std::clamp(std::sqrt(std::max(config.weight, 0.1f)) * 700.0f, 700.0f, 1400.0f);
        KRCreatureVoiceProfile::apply(*source, KRCreatureVoiceProfile::voice(CreatureVoice::CLIP, config.weight, reach));
        source->setPosition(position);
        source->setLooped(loopsKillClip() && !takedownKill);
        playAudioDeferred(source);
    }
    lastVoicedClip = name;
    lastVoicedTime = krClockSeconds();
}

bool KRClassicAIController::loopsKillClip() const
{
    if (config.eatAnimOnce) return false;
    if (killTypeIndex < 0 || killTypeIndex >= static_cast<std::int32_t>(config.killTypes.size())) return true;
    return config.killTypes[static_cast<std::size_t>(killTypeIndex)].then == KRKillType::Then::Feed;
}

void KRClassicAIController::updateAudio(double time, const glm::vec2& listenerTiles)
{
    const bool flying = phase == AIPhase::FLY_UP || phase == AIPhase::FLY_DOWN;
    KRCreatureAudio::Frame frame;
    frame.time = time;
    frame.listenerTiles = listenerTiles;
    frame.position = position;
    frame.soundPosition = {position.x, flying ? playerPosition.y + 80.0f : position.y, position.z};
    frame.clip = currentAnimation;
    frame.clipLoops = animationLooping;
    frame.clipSeconds = animationDurationMs / 1000.0;
    frame.flying = flying;
    frame.movement = flying || phase == AIPhase::RUN || phase == AIPhase::WALK || phase == AIPhase::SWIM;
    frame.repeat = phase == AIPhase::SLEEP || (phase == AIPhase::EAT && loopsKillClip() && !takedownKill);
    frame.muted = voiceMuted();
    frame.silent = !model || !map;
    frame.spawnTime = spawnTime;
    frame.inHerd = kindIndex >= 0;
    audio.update(frame, config);
}

bool KRClassicAIController::voiceMuted() const
{
    if (!map) return false;
    const bool voicedOnLand = phase == AIPhase::JUMP || phase == AIPhase::DIE || phase == AIPhase::EAT;
    if (config.waterMinDepth > 0.0f && !voicedOnLand) {
        const int column = static_cast<int>(playerPosition.x / map->getTileLength());
        const int row = static_cast<int>(playerPosition.z / map->getTileLength());
        const bool inside = column >= 0 && row >= 0 && column < map->getWidth() && row < map->getHeight();
        if (inside && !map->hasWaterAt(column, row)) return true;
    }
    const bool moving = phase == AIPhase::RUN || phase == AIPhase::WALK || phase == AIPhase::SWIM;
    const bool swimming = inDeepWater || swimBlend > 0.0f;
    return moving && swimming && (config.swimAnim.empty() || currentAnimation != config.swimAnim);
}

void KRClassicAIController::playAudioDeferred(const std::shared_ptr<KRAudioSource>& source)
{
    audio.playDeferred(source, kindIndex >= 0);
}

void KRClassicAIController::reportMissingClip(const std::string& name) const
{
    if (!firstMissingClipReport(config.name, name)) return;
    std::cout << "[ERROR] Animation '" << name << "' not found for AI '" << config.name << "'\n";
}

void KRClassicAIController::logClipChange(const std::string& name) const
{
    std::ostringstream line;
    line << "[AIAnim] " << config.name << " #" << uniqueId << " phase " << static_cast<int>(phase)
         << (config.isNight ? " night" : config.isDawn ? " dawn" : " day") << " -> " << name << " at (" << position.x
         << ", " << position.z << ") state " << static_cast<int>(state) << " alpha " << alpha << " tgalpha "
         << tgalpha << " noway " << noWayCount << (escaping ? " escaping" : "") << (avoiding ? " avoiding" : "")
         << "\n";
    std::lock_guard lock(clipLogMutex());
    std::cout << line.str() << std::flush;
}

std::string KRClassicAIController::selectRandomFromList(const std::vector<std::string>& list)
{
    if (list.empty()) return config.walkAnim;
    return list[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(list.size()) - 1))];
}

const std::vector<std::string>& KRClassicAIController::timeOfDayIdleAnims() const
{
    if (config.isNight) return config.nightIdleAnims;
    if (config.isDawn) return config.dawnIdleAnims;
    return config.dayIdleAnims;
}

std::string KRClassicAIController::selectRandomIdleAnim(bool agitated)
{
    if (agitated && !config.agitatedIdleAnims.empty() && random.uniform() < config.agitatedAnimChance) {
        return selectRandomFromList(config.agitatedIdleAnims);
    }
    const auto& timed = timeOfDayIdleAnims();
    if (timed.empty() || random.between(0, 99) > 69) return selectRandomFromList(config.idleAnims);
    return selectRandomFromList(timed);
}

std::string KRClassicAIController::selectDetectAnim(bool bySmell)
{
    const auto& preferred = bySmell ? config.smellDetectAnims : config.sightDetectAnims;
    const auto& other = bySmell ? config.sightDetectAnims : config.smellDetectAnims;
    if (!preferred.empty()) return selectRandomFromList(preferred);
    return selectRandomFromList(other);
}

bool KRClassicAIController::hasDetectClip() const
{
    for (const auto* list : {&config.sightDetectAnims, &config.smellDetectAnims}) {
        for (const auto& name : *list) {
            if (hasClip(name)) return true;
        }
    }
    return false;
}

void KRClassicAIController::advanceClipCycle(float dtMs)
{
    reevaluatePhase = false;
    clipTimer += dtMs;
    if (animationDurationMs <= 0 || clipTimer < static_cast<float>(animationDurationMs)) return;
    clipTimer = std::fmod(clipTimer, static_cast<float>(animationDurationMs));
    reevaluatePhase = true;
}
