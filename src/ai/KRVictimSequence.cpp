#include "ai/KRVictimSequence.h"

#include "ai/ClassicAIConfig.h"
#include "legacy/assets/V2CarFile.h"

KRVictimSequence KRVictimSequence::resolve(const ClassicAIConfig& config, const KRKillType* killType,
                                           const V2CarFile* model)
{
    KRVictimSequence sequence;
    sequence.clip = config.deathAnimation;
    sequence.duration = config.deathDurationMs;
    sequence.finalClip = config.finalAnimation;
    if (!killType) return sequence;
    if (!killType->victimAnimation.empty()) sequence.clip = killType->victimAnimation;
    if (!model || killType->then == KRKillType::Then::Feed || !model->hasAnimation(sequence.clip)) return sequence;
    const int length = model->getAnimationDurationMs(sequence.clip);
    if (length < 1) return sequence;
    sequence.duration = length;
    sequence.loops = false;
    sequence.then = static_cast<std::int32_t>(killType->then);
    return sequence;
}

std::vector<Network::NetworkCallbacks::DeathAnimStage> KRVictimSequence::stages() const
{
    std::vector<Network::NetworkCallbacks::DeathAnimStage> list;
    if (!clip.empty())
        list.push_back({clip, static_cast<std::uint16_t>(duration & 0xFFFF), duration > 0 && loops, true});
    if (!finalClip.empty()) list.push_back({finalClip, 0, false, false});
    if (list.empty()) list.push_back({"die", 0, false, true});
    return list;
}

std::int32_t KRVictimSequence::bodyFlags() const
{
    if (then == static_cast<std::int32_t>(KRKillType::Then::Ragdoll)) return 8;
    if (then == static_cast<std::int32_t>(KRKillType::Then::Despawn)) return 16;
    return 0;
}
