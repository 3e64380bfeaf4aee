// A small glTF creature body for the creature tests: one mesh with two vertices on the ground
// under each of four feet (x ±5, z ±10) and one 20 units up above each, with one still frame.
#pragma once
#include <memory>

class KRGLTFModel;

namespace krtest {

class RecordingDevice;

std::shared_ptr<KRGLTFModel> fourFootedGlb(RecordingDevice& device);

} // namespace krtest
