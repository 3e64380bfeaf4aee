// The marks that fire and blood leave on world objects: spheres in world space with a life, held
// in one list of at most 256 (expired marks are overwritten first, then the oldest slot in turn).
// A new mark close to a live one of the same kind refreshes it instead. The object passes upload
// the live marks nearest the viewer; the shaders darken, ember and stain what they cover.
#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRObjectCharField {
public:
    static constexpr std::size_t capacity = 256;

    struct Spot {
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
        double time = 0.0;       // made or last refreshed, on the caller's clock
        float life = 0.0f;       // seconds the mark lasts
        float ember = 0.0f;      // seconds its embers glow; 0 for blood
        bool leavesOnly = false; // shows on leaf faces only
        bool blood = false;
        glm::vec3 tint{0.0f};    // blood colour
        float run = 0.0f;        // how far blood runs down a steep face
    };

    // Char and blood marks; a radius or life not above 0 leaves nothing.
    void add(const glm::vec3& centre, float radius, double time, float life, float ember, bool leavesOnly);
    void addBlood(const glm::vec3& centre, float radius, const glm::vec3& tint, float run, double time, float life,
                  bool leavesOnly);
    void store(const Spot& spot, double time);
    void clear();

    // The live char marks nearest the position, nearest first, at most limit: spot (centre,
    // radius) and state (age, life, ember, leaves only). Returns how many were written.
    int select(const glm::vec3& position, double now, glm::vec4* spots, glm::vec4* states, int limit) const;
    // The same for blood: state (age, life, run, leaves only) and tint (r, g, b, 1).
    int selectBlood(const glm::vec3& position, double now, glm::vec4* spots, glm::vec4* states, glm::vec4* tints,
                    int limit) const;

    const std::vector<Spot>& spots() const { return m_spots; }

private:
    Spot* mergeTarget(const glm::vec3& centre, float radius, double time, bool leavesOnly, bool blood);
    std::vector<const Spot*> nearestLive(const glm::vec3& position, double now, bool blood, int limit) const;

    std::vector<Spot> m_spots;
    std::size_t m_cursor = 0;
};
