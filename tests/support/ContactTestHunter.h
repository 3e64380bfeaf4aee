// A local hunter for the contact tests: alive or dead as set, crouching since a set time, and
// recording every blow he takes.
#pragma once
#include "platform/Camera.h"
#include "player/core/KRBasePlayerController.h"

#include <string>
#include <vector>

namespace krtest {

class ContactTestHunter : public KRBasePlayerController {
public:
    struct Blow {
        float amount = 0.0f;
        double time = 0.0;
        std::string cause;
    };

    ContactTestHunter() : KRBasePlayerController(nullptr, nullptr) {}

    bool alive = true;
    bool creature = false;
    double crouchedSince = -1.0;
    glm::vec3 place{0.0f};
    std::vector<Blow> blows;

    glm::vec3 getPosition() const override { return place; }
    glm::vec2 getWorldPosition() const override { return {place.x, place.z}; }
    void setPosition(const glm::vec3& position) override { place = position; }
    void setElevation(float height) override { place.y = height; }
    void lookAt(const glm::vec3&) override {}
    Camera* getCamera() override { return nullptr; }
    void update(double, double) override {}
    std::string getControllerType() const override { return "test"; }
    bool isAlive(double) const override { return alive; }
    void applyDamage(float amount, double now, const std::string& cause) override { blows.push_back({amount, now, cause}); }
    bool playsCreature() const override { return creature; }
    double getCrouchStartTime() const override { return crouchedSince; }
};

} // namespace krtest
