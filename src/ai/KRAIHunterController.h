// A computer-controlled hunter as the creature services meet him: where his body is, whether he
// is dead, and his death at a creature's jaws. The hunter service's controller derives from it;
// the base is a hunter who never stands anywhere and cannot die.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

class KRRemotePlayerController;

class KRAIHunterController {
public:
    // Who killed him, for his death report.
    struct Killer {
        std::uint64_t creatureId = 0;
        std::string name;
        glm::vec3 position{0.0f};
    };

    virtual ~KRAIHunterController() = default;

    virtual glm::vec3 getPosition() const { return glm::vec3(0.0f); }
    virtual bool isDead() const { return false; }
    virtual void kill(double /*now*/, std::uint8_t /*killerId*/, const Killer& /*killer*/) {}
    // The body that shows him; may be empty.
    virtual std::shared_ptr<KRRemotePlayerController> getBody() const { return {}; }
};
