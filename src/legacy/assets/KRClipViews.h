// Views of a model clip for the builders that read it in place: frame sources, clip sources,
// the bind pose and the triangle list.
#pragma once
#include "ai/core/KRGaitTable.h"
#include "legacy/KRCarSkeleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRAnimation;

// The clip's frames (value ÷ 8); counts 0 and no function when the data does not hold them all.
KRGaitTable::FrameSource krFrameSourceOf(const KRAnimation& clip);
KRCarSkeleton::ClipSource krClipSourceOf(const std::string& name, const KRAnimation& clip);
// The clip's bind-pose vertices, doubled.
std::vector<glm::vec3> krBindPositionsOf(const KRAnimation& clip);
// The one-frame "bind" source of the clip's bind pose (it keeps its own copy).
KRCarSkeleton::ClipSource krBindSourceOf(const KRAnimation& clip);
// Three corner indices per face whose corners are all inside the clip's vertices.
std::vector<std::uint32_t> krTriangleListOf(const KRAnimation& clip);
