#include "world/KRParticle.h"

#include <algorithm>
#include <cmath>

void KRParticle::update(float dt)
{
    if (!alive()) return;
    position += velocity * dt;
    velocity.y += gravity * dt;
    velocity *= drag;
    if (sizeRate != 0.0f) size = std::max(size + sizeRate * dt, 0.01f);
    life -= dt / lifetime;
    if (life < 0.0f) {
        life = 0.0f;
        sizeRate = 0.0f;
    }
    color.a = opacity * std::pow(std::clamp(life, 0.0f, 1.0f), fadePower);
}
