// The session's spawn stage: the model cache and spawn controller of one game session, made once
// the map is loaded, driven after the creature stage and in the spawner stage of every frame, and
// destroyed with the session. It keeps the session's list of creatures in step with the
// controller's. A guest's creatures come from its host: its controller loads no spawns.
//
// Until the session has a local player, the landing picked at the hunt start stands for the
// player's position.
#pragma once
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

class KRGameConfiguration;
class KRSpawnController;
class V2CarFilePreloader;
struct KRSessionRecord;

class KRSpawnStage {
public:
    static constexpr float kLandingClearanceTiles = 20.0f;
    static constexpr int kLandingAttempts = 10;

    KRSpawnStage();
    ~KRSpawnStage();
    KRSpawnStage(const KRSpawnStage&) = delete;
    KRSpawnStage& operator=(const KRSpawnStage&) = delete;

    // With a map: makes the controller, loads the hunt's spawns (not on a guest) and picks the
    // hunter's landing clear of dangerous creatures.
    void start(const KRGameConfiguration& config, KRSessionRecord& session);
    // After the creature stage: creatures that asked to go are removed.
    void afterCreatures(KRSessionRecord& session);
    // The spawner stage: the controller's update at the game time in seconds.
    void update(KRSessionRecord& session, double now);
    // Lets every creature go; the session's list is emptied first.
    void stop(KRSessionRecord& session);

    KRSpawnController* controller() const { return m_controller.get(); }
    const std::optional<glm::vec3>& landing() const { return m_landing; }

private:
    void publishCreatures(KRSessionRecord& session) const;

    std::unique_ptr<V2CarFilePreloader> m_models;
    std::unique_ptr<KRSpawnController> m_controller;
    std::optional<glm::vec3> m_landing;
};
