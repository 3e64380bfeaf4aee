#include "world/KRGLTFCharacterModel.h"

#include "platform/KRLogger.h"

#include <cmath>

KRGLTFCharacterModel::KRGLTFCharacterModel(KRRhiDevice& device) : m_device(device)
{
    m_animations.max_load_factor(1.0f);
}

bool KRGLTFCharacterModel::addAnimation(const std::string& name, const std::shared_ptr<KRGLTFModel>& model,
                                        int framesPerSecond, std::shared_ptr<KRAudioSource> sound)
{
    if (!model || model->getMeshes().empty()) {
        krConsoleLine() << "[KRGLTFCharacterModel] Cannot add animation '" << name << "': model is empty\n";
        return false;
    }
    const std::shared_ptr<KRGLTFMesh>& mesh = model->getMeshes().front();
    if (mesh->getMorphTargets().empty()) {
        krConsoleLine() << "[KRGLTFCharacterModel] Cannot add animation '" << name << "': mesh has no morph targets\n";
        return false;
    }
    if (!m_mesh) {
        m_mesh = mesh;
    }
    KRGLTFCharacterAnim animation;
    animation.name = name;
    animation.morphTexture = std::make_shared<KRGLTFMorphTexture>(m_device, name);
    animation.morphTexture->upload(mesh->getMorphTargets(), static_cast<int>(mesh->getVertices().size()));
    animation.sound = std::move(sound);
    animation.frameCount = static_cast<int>(mesh->getMorphTargets().size());
    animation.framesPerSecond = framesPerSecond;
    animation.duration = framesPerSecond < 1 ? 0.0f : float(animation.frameCount) / float(framesPerSecond);
    krConsoleLine() << "[KRGLTFCharacterModel] Added animation '" << name << "': " << animation.frameCount
                    << " frames @ " << framesPerSecond << " fps (" << animation.duration << "s)\n";
    // Replacing an entry keeps its address, so current and previous stay valid.
    m_animations[name] = std::move(animation);
    return true;
}

const KRGLTFCharacterAnim* KRGLTFCharacterModel::find(const std::string& name) const
{
    const auto found = m_animations.find(name);
    return found != m_animations.end() ? &found->second : nullptr;
}

void KRGLTFCharacterModel::start(const KRGLTFCharacterAnim* animation, const std::string& name)
{
    m_current = animation;
    m_currentName = name;
    m_time = 0.0f;
    frameA = frameB = 0;
    blend = 0.0f;
}

bool KRGLTFCharacterModel::setAnimation(const std::string& name)
{
    const KRGLTFCharacterAnim* animation = find(name);
    if (animation == nullptr) {
        return false;
    }
    crossFadeBlend = 0.0f;
    m_previous = nullptr;
    start(animation, name);
    return true;
}

bool KRGLTFCharacterModel::crossFadeTo(const std::string& name, float duration)
{
    const KRGLTFCharacterAnim* animation = find(name);
    if (animation == nullptr) {
        return false;
    }
    if (m_current != nullptr) {
        m_previous = m_current;
        prevFrameA = frameA;
        prevFrameB = frameB;
        prevBlend = blend;
    }
    start(animation, name);
    m_crossFadeDuration = duration;
    m_crossFadeElapsed = 0.0f;
    crossFadeBlend = 1.0f;
    return true;
}

void KRGLTFCharacterModel::updateAnimation(float dt, bool loop)
{
    if (m_current == nullptr || m_current->frameCount <= 0 || m_current->framesPerSecond <= 0) {
        return;
    }
    m_time += dt;
    advanceFrames(*m_current, loop);
    if (crossFadeBlend > 0.0f) {
        advanceFade(dt);
    }
}

void KRGLTFCharacterModel::advanceFrames(const KRGLTFCharacterAnim& animation, bool loop)
{
    const int last = animation.frameCount - 1;
    if (loop) {
        if (animation.duration > 0.0f && m_time > animation.duration) {
            m_time = std::fmod(m_time, animation.duration);
        }
    } else {
        m_time = std::min(m_time, animation.duration);
        if (m_time >= animation.duration) {
            frameA = frameB = last;
            blend = 0.0f;
            return;
        }
    }
    const float h = m_time * float(animation.framesPerSecond);
    frameA = static_cast<int>(h) % animation.frameCount;
    frameB = loop ? (frameA + 1) % animation.frameCount : std::min(frameA + 1, last);
    blend = h - std::floor(h);
}

void KRGLTFCharacterModel::advanceFade(float dt)
{
    m_crossFadeElapsed += dt;
    if (m_crossFadeElapsed >= m_crossFadeDuration) {
        crossFadeBlend = 0.0f;
        m_previous = nullptr;
        return;
    }
    crossFadeBlend = 1.0f - m_crossFadeElapsed / m_crossFadeDuration;
}

const KRGLTFMorphTexture* KRGLTFCharacterModel::getCurrentMorphTexture() const
{
    return m_current != nullptr ? m_current->morphTexture.get() : nullptr;
}

const KRGLTFMorphTexture* KRGLTFCharacterModel::getPreviousMorphTexture() const
{
    return m_previous != nullptr ? m_previous->morphTexture.get() : nullptr;
}

bool KRGLTFCharacterModel::hasAnimation(const std::string& name) const { return find(name) != nullptr; }

float KRGLTFCharacterModel::getAnimationDuration(const std::string& name) const
{
    const KRGLTFCharacterAnim* animation = find(name);
    return animation != nullptr ? animation->duration : 0.0f;
}

int KRGLTFCharacterModel::getAnimationDurationMs(const std::string& name) const
{
    return static_cast<int>(getAnimationDuration(name) * 1000.0f);
}

std::shared_ptr<KRAudioSource> KRGLTFCharacterModel::getSoundForAnimation(const std::string& name) const
{
    const KRGLTFCharacterAnim* animation = find(name);
    return animation != nullptr ? animation->sound : nullptr;
}

int KRGLTFCharacterModel::getVertexCount() const
{
    return m_mesh ? static_cast<int>(m_mesh->getVertices().size()) : 0;
}

std::vector<std::string> KRGLTFCharacterModel::getAnimationNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, animation] : m_animations) {
        names.push_back(name);
    }
    return names;
}

std::optional<std::vector<KRGLTFMorphTexture::Box>> KRGLTFCharacterModel::getFrameBounds(const std::string& name) const
{
    const KRGLTFCharacterAnim* animation = find(name);
    if (animation == nullptr || !animation->morphTexture) {
        return std::nullopt;
    }
    return animation->morphTexture->getFrameBounds();
}
