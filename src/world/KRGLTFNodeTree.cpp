#include "world/KRGLTFNodeTree.h"

#include <cmath>
#include <utility>

KRGLTFNodeTree::KRGLTFNodeTree(std::vector<KRGLTFNode> nodes, std::vector<int> rootNodes,
                               std::vector<std::shared_ptr<KRGLTFAnimation>> animations)
    : m_nodes(std::move(nodes)), m_rootNodes(std::move(rootNodes)), m_animations(std::move(animations))
{
    m_pending.reserve(m_nodes.size() + m_rootNodes.size());
    updateNodeTransforms();
}

bool KRGLTFNodeTree::setAnimation(const std::string& name)
{
    if (name.empty()) {
        m_currentAnimation = -1;
        restorePose();
        updateNodeTransforms();
        return true;
    }
    for (std::size_t index = 0; index < m_animations.size(); ++index) {
        if (m_animations[index] && m_animations[index]->name == name) {
            return setAnimationIndex(static_cast<int>(index));
        }
    }
    return false;
}

bool KRGLTFNodeTree::setAnimationIndex(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_animations.size() || !m_animations[std::size_t(index)]) {
        return false;
    }
    m_currentAnimation = index;
    m_animationTime = 0.0f;
    return true;
}

void KRGLTFNodeTree::updateAnimation(float dt)
{
    const KRGLTFAnimation* animation = current();
    if (animation == nullptr || m_nodes.empty() || !(animation->duration > 0.0f)) {
        return;
    }
    m_animationTime += dt;
    if (m_animationTime > animation->duration) {
        m_animationTime = looping ? std::fmod(m_animationTime, animation->duration) : animation->duration;
    }
    restorePose();
    applyChannels(*animation);
    updateNodeTransforms();
}

void KRGLTFNodeTree::applyChannels(const KRGLTFAnimation& animation)
{
    for (const KRGLTFAnimationChannel& channel : animation.channels) {
        if (channel.targetNode < 0 || static_cast<std::size_t>(channel.targetNode) >= m_nodes.size()) {
            continue;
        }
        KRGLTFNode& node = m_nodes[static_cast<std::size_t>(channel.targetNode)];
        const glm::vec4 value = animation.sample(channel, m_animationTime);
        if (channel.targetPath == "translation") {
            node.translation = glm::vec3(value);
        } else if (channel.targetPath == "rotation") {
            node.rotation = glm::quat(value.w, value.x, value.y, value.z);
        } else if (channel.targetPath == "scale") {
            node.scale = glm::vec3(value);
        }
    }
}

void KRGLTFNodeTree::restorePose()
{
    for (KRGLTFNode& node : m_nodes) {
        node.translation = node.restTranslation;
        node.rotation = node.restRotation;
        node.scale = node.restScale;
    }
}

// Walked with a list of pending nodes rather than recursion, so a deep tree cannot exhaust the
// stack; a node reached a second time (a tree that is not one) is not walked again.
void KRGLTFNodeTree::updateNodeTransforms()
{
    m_pending.clear();
    for (auto root = m_rootNodes.rbegin(); root != m_rootNodes.rend(); ++root) {
        m_pending.emplace_back(*root, glm::mat4(1.0f));
    }
    std::size_t walked = 0;
    while (!m_pending.empty() && walked <= m_nodes.size() + m_rootNodes.size()) {
        const auto [index, parent] = m_pending.back();
        m_pending.pop_back();
        if (index < 0 || static_cast<std::size_t>(index) >= m_nodes.size()) {
            continue;
        }
        ++walked;
        KRGLTFNode& node = m_nodes[static_cast<std::size_t>(index)];
        node.worldMatrix = parent * node.localTransform();
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
            m_pending.emplace_back(*child, node.worldMatrix);
        }
    }
}

bool KRGLTFNodeTree::isAnimationFinished() const
{
    const KRGLTFAnimation* animation = current();
    if (animation == nullptr || looping) {
        return false;
    }
    return animation->duration > 0.0f && m_animationTime >= animation->duration;
}

float KRGLTFNodeTree::getAnimationDuration() const
{
    const KRGLTFAnimation* animation = current();
    return animation != nullptr ? animation->duration : 0.0f;
}

std::vector<std::string> KRGLTFNodeTree::getAnimationNames() const
{
    std::vector<std::string> names;
    for (const std::shared_ptr<KRGLTFAnimation>& animation : m_animations) {
        names.push_back(animation ? animation->name : std::string());
    }
    return names;
}

std::string KRGLTFNodeTree::getCurrentAnimationName() const
{
    const KRGLTFAnimation* animation = current();
    return animation != nullptr ? animation->name : std::string();
}

const glm::mat4* KRGLTFNodeTree::worldMatrixOf(int node) const
{
    if (node < 0 || static_cast<std::size_t>(node) >= m_nodes.size()) {
        return nullptr;
    }
    return &m_nodes[static_cast<std::size_t>(node)].worldMatrix;
}

const KRGLTFAnimation* KRGLTFNodeTree::current() const
{
    if (m_currentAnimation < 0 || static_cast<std::size_t>(m_currentAnimation) >= m_animations.size()) {
        return nullptr;
    }
    return m_animations[static_cast<std::size_t>(m_currentAnimation)].get();
}
