// The node tree of a glTF model with its node animations: plays one animation at a time on the
// nodes' current pose and keeps every node's world matrix up to date.
#pragma once
#include "world/KRGLTFModelData.h"

#include <memory>
#include <string>
#include <vector>

class KRGLTFNodeTree {
public:
    KRGLTFNodeTree() = default;
    // World matrices are computed from the rest pose at once.
    KRGLTFNodeTree(std::vector<KRGLTFNode> nodes, std::vector<int> rootNodes,
                   std::vector<std::shared_ptr<KRGLTFAnimation>> animations);

    // An empty name stops playing and puts every node back to its rest pose (true). Otherwise the
    // first animation of that name starts at time 0 (true); an unknown name changes nothing (false).
    bool setAnimation(const std::string& name);
    // The animation at this position starts at time 0 (true); one outside the list changes
    // nothing (false). Unnamed animations are played this way.
    bool setAnimationIndex(int index);
    // Advances the current animation by dt seconds (wrapping when looping, else holding the end)
    // and poses the nodes from their rest pose.
    void updateAnimation(float dt);
    // World matrices from the roots down, each parent x the node's local transform.
    void updateNodeTransforms();

    bool isAnimationFinished() const;
    float getAnimationDuration() const;
    std::vector<std::string> getAnimationNames() const;
    std::string getCurrentAnimationName() const;
    float getAnimationTime() const { return m_animationTime; }

    const std::vector<KRGLTFNode>& nodes() const { return m_nodes; }
    const std::vector<int>& rootNodes() const { return m_rootNodes; }
    const std::vector<std::shared_ptr<KRGLTFAnimation>>& animations() const { return m_animations; }
    // The node's world matrix, or none for an index outside the node list.
    const glm::mat4* worldMatrixOf(int node) const;

    bool looping = true; // owners switch it directly

private:
    const KRGLTFAnimation* current() const;
    void restorePose();
    void applyChannels(const KRGLTFAnimation& animation);

    std::vector<KRGLTFNode> m_nodes;
    std::vector<int> m_rootNodes;
    std::vector<std::shared_ptr<KRGLTFAnimation>> m_animations;
    int m_currentAnimation = -1;
    float m_animationTime = 0.0f;
    std::vector<std::pair<int, glm::mat4>> m_pending; // kept between updates so playing does not allocate
};
