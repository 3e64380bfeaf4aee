// The small motion rules the possessed locomotions share: stepping and easing a value toward a
// target, the body's heading on the ground plane and the facing the turn keys ask for.
#pragma once
#include <glm/vec3.hpp>

namespace locomotion {

struct CreatureLocomotionFrame;

namespace motion {

// The heading of a body whose look direction has no horizontal part.
constexpr glm::vec3 kNorth(0.0f, 0.0f, 1.0f);

// A frame the locomotions act on: a body, a map and time passing.
bool usable(const CreatureLocomotionFrame& frame);

// value moves toward target by at most rate × dt.
float stepToward(float value, float target, float rate, float dt);
// value moves toward target by the share 1 − e^(−k × dt) of the gap.
float easeToward(float value, float target, float k, float dt);
// The direction's x and z, normalised; the fallback when shorter than 0.0001.
glm::vec3 flatten(const glm::vec3& direction, const glm::vec3& fallback);
// The turn keys' sign: +1 right, −1 left, 0 both or neither.
float turnInput(const CreatureLocomotionFrame& frame);
// A facing turned off the flat heading toward the held turn key: normalise(0.2 × heading + g × side).
glm::vec3 keyTurnFacing(const glm::vec3& flatHeading, float turn);

} // namespace motion
} // namespace locomotion
