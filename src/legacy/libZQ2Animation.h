// A legacy animation clip as a plain value: a name, a frame rate and per-vertex positions for
// every frame. Copies are deep.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace libZQ2 {

class Animation {
public:
    struct Frame {
        std::vector<glm::vec3> positions;   // one per vertex
    };

    Animation() = default;

    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    std::uint32_t getKPS() const { return m_kps; }
    // Throws std::invalid_argument for 0 (the rate stays as it was).
    void setKPS(std::uint32_t kps);
    // Frame count ÷ frames per second, in seconds; throws std::invalid_argument while the rate is 0.
    double getTime() const;

    std::vector<Frame> getFrames() const { return m_frames; }
    std::size_t getFrameCount() const { return m_frames.size(); }
    void addFrame(const Frame& frame) { m_frames.push_back(frame); }
    // A copy of the frame; throws std::out_of_range without frames or past the last one.
    Frame getFrame(std::size_t index) const;

private:
    std::string m_name;
    std::uint32_t m_kps = 1;
    std::vector<Frame> m_frames;
};

} // namespace libZQ2
