// The classic radar's snapshot of where the hunt's creatures are: read from the local creatures
// (host and solo play) or from the creature replicas (a guest), refreshed every 5 seconds while the
// radar is on, and aging until the next reading. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

class KRClassicAIController;
class KRNetworkAIReplica;

class KRClassicRadar {
public:
    static constexpr double kReadingSeconds = 5.0;
    using CreatureList = std::vector<std::unique_ptr<KRClassicAIController>>;

    struct Dependencies {
        std::function<bool()> isActive;
        const CreatureList* creatures = nullptr;
        const KRNetworkAIReplica* replicas = nullptr;
        std::function<bool()> readsReplicas;
    };

    explicit KRClassicRadar(Dependencies dependencies);

    // Once a frame: empties the roster while the radar is off, reads it every 5 s while it is on.
    void update(double now);
    void readRoster();
    // Seconds since the last reading, 0..5; 0 without one.
    double readingAge(double now) const;
    const std::vector<glm::vec3>& roster() const { return m_roster; }

private:
    void readReplicas();
    void readCreatures();

    Dependencies m_deps;
    std::vector<glm::vec3> m_roster;
    double m_readingTime = 0.0;
    bool m_hasReading = false;
};
