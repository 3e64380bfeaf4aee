// A hunter the creature tests script: he walks a path of places at a steady pace (or stands), and
// hands the creatures the body they perceive each frame. Header-only: only test programs that
// link the AI area include it.
#pragma once
#include "ai/KRClassicAIController.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

namespace krtest {

class ScriptedHunter {
public:
    ScriptedHunter(std::uint8_t id, std::vector<glm::vec3> path, float unitsPerSecond = 0.0f)
        : m_id(id), m_path(std::move(path)), m_pace(unitsPerSecond)
    {
    }

    // His feet at a time since the script began: along the path at the pace, then at its end.
    glm::vec3 at(double seconds) const
    {
        float left = m_pace * static_cast<float>(seconds);
        for (std::size_t leg = 1; leg < m_path.size(); ++leg) {
            const float length = glm::length(m_path[leg] - m_path[leg - 1]);
            if (left <= length && length > 0.0f) return m_path[leg - 1] + (m_path[leg] - m_path[leg - 1]) * (left / length);
            left -= length;
        }
        return m_path.back();
    }

    KRClassicAIController::PlayerInfo body(double seconds) const
    {
        KRClassicAIController::PlayerInfo player;
        player.id = m_id;
        player.position = at(seconds);
        player.eyeHeight = kEyeHeight;
        player.health = health;
        player.alive = alive;
        player.isHunter = true;
        player.speed = m_pace > 0.0f && glm::length(at(seconds + 0.1) - player.position) > 0.0f ? m_pace / 16.0f : 0.0f;
        return player;
    }

    static constexpr float kEyeHeight = 14.5f;
    float health = 100.0f;
    bool alive = true;

private:
    std::uint8_t m_id;
    std::vector<glm::vec3> m_path;
    float m_pace;
};

} // namespace krtest
