#include "support/ArticulatedModel.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace krtest {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSegmentLength = 12.0f;
constexpr float kSegmentHalfWidth = 2.0f;

// Corners first, then a lattice of points strictly inside the box.
void addBox(ArticulatedModel& model, glm::vec3 low, glm::vec3 high, int owner, int points)
{
    const int first = static_cast<int>(model.bind.size());
    for (const glm::vec3& corner : boxCorners(low, high)) {
        model.bind.push_back(corner);
        model.owners.push_back(static_cast<std::int16_t>(owner));
    }
    for (const auto& face : kBoxFaces) {
        for (int corner : face) {
            model.triangles.push_back(static_cast<std::uint32_t>(first + corner));
        }
    }
    for (int i = 8; i < points; ++i) {
        const float a = std::fmod(0.61803398f * i, 1.0f), b = std::fmod(0.7548776f * i, 1.0f), c = std::fmod(0.5698403f * i, 1.0f);
        model.bind.push_back(low + (high - low) * (0.1f + 0.8f * glm::vec3(a, b, c)));
        model.owners.push_back(static_cast<std::int16_t>(owner));
    }
}

glm::mat4 turnAbout(glm::vec3 joint, float xRadians, float zRadians)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), joint);
    m = glm::rotate(m, xRadians, glm::vec3(1, 0, 0));
    m = glm::rotate(m, zRadians, glm::vec3(0, 0, 1));
    return glm::translate(m, -joint);
}

} // namespace

ArticulatedModel ArticulatedModel::build(const Shape& shape)
{
    ArticulatedModel model;
    const glm::vec3 torsoLow(-10, 35, -20), torsoHigh(10, 45, 20);
    addBox(model, torsoLow, torsoHigh, 0, shape.pointsPerBox * 4);
    model.joints.push_back((torsoLow + torsoHigh) * 0.5f);
    model.parentOwner.push_back(-1);
    const glm::vec2 hips[4] = {{8, 15}, {-8, 15}, {8, -15}, {-8, -15}};
    std::vector<int> firstVertexOfOwner = {0};
    for (int limb = 0; limb < shape.limbs; ++limb) {
        for (int segment = 0; segment < shape.segmentsPerLimb; ++segment) {
            const int owner = model.ownerCount();
            const glm::vec3 joint(hips[limb].x, 35.0f - kSegmentLength * segment, hips[limb].y);
            const int parent = segment == 0 ? 0 : owner - 1;
            firstVertexOfOwner.push_back(static_cast<int>(model.bind.size()));
            addBox(model, joint - glm::vec3(kSegmentHalfWidth, kSegmentLength, kSegmentHalfWidth),
                   joint + glm::vec3(kSegmentHalfWidth, 0.0f, kSegmentHalfWidth), owner, shape.pointsPerBox);
            if (shape.bridges) {
                // Two corners of this box's top face and the nearest corner of its parent's box.
                const int mine = firstVertexOfOwner.back();
                const int theirs = firstVertexOfOwner[parent];
                model.triangles.insert(model.triangles.end(), {std::uint32_t(mine + 2), std::uint32_t(mine + 3), std::uint32_t(theirs)});
            }
            model.joints.push_back(joint);
            model.parentOwner.push_back(parent);
        }
    }
    for (int f = 0; f < shape.frames; ++f) {
        const float phase = 2.0f * kPi * static_cast<float>(f) / static_cast<float>(shape.frames);
        std::vector<glm::mat4> world(model.joints.size());
        world[0] = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.5f * std::sin(2.0f * phase), 0.3f * f)) *
                   glm::rotate(glm::mat4(1.0f), 0.05f * std::sin(phase), glm::vec3(0, 1, 0));
        for (std::size_t owner = 1; owner < model.joints.size(); ++owner) {
            const float side = (owner % 2 == 0) ? -1.0f : 1.0f;
            const float swing = side * 0.5f * std::sin(phase + 0.4f * owner);
            const float spread = 0.3f * std::sin(2.0f * phase + 0.9f * owner);
            world[owner] = world[model.parentOwner[owner]] * turnAbout(model.joints[owner], swing, spread);
        }
        std::vector<glm::vec3> positions(model.bind.size());
        for (std::size_t v = 0; v < model.bind.size(); ++v) {
            positions[v] = glm::vec3(world[model.owners[v]] * glm::vec4(model.bind[v], 1.0f));
        }
        model.transforms.push_back(std::move(world));
        model.frames.push_back(std::move(positions));
    }
    return model;
}

KRCarSkeleton::ClipSource ArticulatedModel::walkClip() const
{
    return {"WALK", static_cast<int>(frames.size()), [this](int frame, int vertex) { return frames[frame][vertex]; }};
}

KRCarSkeleton::BuildInput ArticulatedModel::skeletonInput(const KRCarSkeleton::ClipSource* clips, int clipCount, int maxFrames) const
{
    KRCarSkeleton::BuildInput input;
    input.vertexCount = static_cast<int>(bind.size());
    input.positions = bind.data();
    input.owners = owners.data();
    input.indices = triangles.data();
    input.triangleCount = static_cast<int>(triangles.size() / 3);
    input.clips = clips;
    input.clipCount = clipCount;
    input.maxFrames = maxFrames;
    return input;
}

LegacyCarWriter ArticulatedModel::toCarWriter() const
{
    LegacyCarWriter writer;
    writer.name("Articulated");
    for (std::size_t v = 0; v < bind.size(); ++v) {
        writer.vertex(bind[v] * 0.5f, owners[v]);
    }
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        writer.face(static_cast<int>(triangles[t]), static_cast<int>(triangles[t + 1]), static_cast<int>(triangles[t + 2]));
    }
    std::vector<std::vector<glm::vec3>> legacyFrames;
    for (const auto& frame : frames) {
        std::vector<glm::vec3> legacy(frame.size());
        for (std::size_t v = 0; v < frame.size(); ++v) {
            legacy[v] = frame[v] * 0.5f;
        }
        legacyFrames.push_back(std::move(legacy));
    }
    return writer.animation("WALK", 20, legacyFrames).texture(1);
}

} // namespace krtest
