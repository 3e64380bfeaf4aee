#include "world/KRParticleSystem.h"

#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <stb_image.h>

struct KRParticleSystem::SheetTarget {
    const std::string& path;
    std::unique_ptr<KRRhiTexture>& slot;
    const char* label;
};

KRParticleSystem::KRParticleSystem(KRRhiDevice& device, std::size_t maxParticles, RandomSource random)
    : m_device(&device), m_particles(std::max<std::size_t>(maxParticles, 1)), m_random(std::move(random))
{
    if (!m_random) m_random = [] { return std::rand(); };
}

KRParticleSystem::~KRParticleSystem() = default;

void KRParticleSystem::update(float dt)
{
    for (KRParticle& particle : m_particles) {
        if (particle.alive()) stepParticle(particle, dt);
    }
    m_clock += dt;
}

void KRParticleSystem::stepParticle(KRParticle& particle, float dt)
{
    if (particle.windResponse > 0.0f) {
        const float push = particle.windResponse * m_windStrength * 3.5f * dt;
        particle.velocity.x += push * m_windDirection.x;
        particle.velocity.z += push * m_windDirection.y;
    }
    const bool falling = particle.velocity.y < 0.0f && groundHeightAt;
    if (falling && particle.type == ParticleType::Spark) {
        const float ground = groundHeightAt(particle.position);
        if (particle.position.y <= ground + 0.03f) {
            particle.position.y = ground + 0.04f;
            particle.velocity *= glm::vec3(0.5f, -0.35f, 0.5f);
            particle.life = std::min(particle.life, 0.45f);
        }
    }
    if (falling && particle.type == ParticleType::Blood) {
        const float ground = groundHeightAt(particle.position);
        if (particle.position.y <= ground + 0.05f) {
            if (onBloodLanded) {
                onBloodLanded({particle.position.x, ground, particle.position.z}, glm::vec3(particle.color), particle.size);
            }
            particle.life = 0.0f;
            return;
        }
    }
    particle.update(dt);
}

std::size_t KRParticleSystem::findDeadParticle()
{
    const std::size_t count = m_particles.size();
    std::size_t chosen = count;
    for (std::size_t i = 0; i < count && chosen == count; ++i) {
        const std::size_t slot = (m_cursor + i) % count;
        if (!m_particles[slot].alive()) chosen = slot;
    }
    if (chosen == count) {
        const auto least = std::min_element(m_particles.begin(), m_particles.end(),
                                            [](const KRParticle& a, const KRParticle& b) { return a.life < b.life; });
        chosen = static_cast<std::size_t>(least - m_particles.begin());
    }
    m_cursor = chosen;
    m_particles[chosen] = KRParticle{};
    return chosen;
}

void KRParticleSystem::setWindState(const glm::vec2& direction, float strength)
{
    m_windDirection = direction;
    m_windStrength = std::clamp(strength, 0.0f, 1.0f);
}

void KRParticleSystem::clear()
{
    for (KRParticle& particle : m_particles) particle.life = 0.0f;
}

bool KRParticleSystem::hasAnythingToDraw() const
{
    return std::any_of(m_particles.begin(), m_particles.end(), [](const KRParticle& p) { return p.alive(); });
}

std::size_t KRParticleSystem::getActiveParticleCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_particles.begin(), m_particles.end(), [](const KRParticle& p) { return p.alive(); }));
}

bool KRParticleSystem::loadPuffSheets(const std::string& dustImpact, const std::string& smokePuff,
                                      const std::string& groundBurst)
{
    const SheetTarget targets[] = {{dustImpact, m_dustImpactSheet, "dust_impact"},
                                   {smokePuff, m_smokePuffSheet, "smoke_puff"},
                                   {groundBurst, m_groundBurstSheet, "ground_burst"}};
    m_puffSheetsLoaded = loadSheets(targets, 3, "Puffs");
    return m_puffSheetsLoaded;
}

// Each sheet is an 8 x 8 flip-book read as RGBA8; a sheet that does not load ends the call.
bool KRParticleSystem::loadSheets(const SheetTarget* targets, std::size_t count, const char* tag)
{
    for (std::size_t i = 0; i < count; ++i) {
        const SheetTarget& target = targets[i];
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load(target.path.c_str(), &width, &height, &channels, 4);
        if (pixels == nullptr) {
            std::cout << "[" << tag << "] Failed to load " << target.label << " sheet '" << target.path
                      << "': " << stbi_failure_reason() << "\n";
            return false;
        }
        KRRhiTextureDesc desc;
        desc.width = width;
        desc.height = height;
        target.slot = m_device->createTexture(desc, target.label);
        if (target.slot) target.slot->upload(0, 0, pixels, static_cast<std::size_t>(width) * height * 4);
        stbi_image_free(pixels);
        std::cout << "[" << tag << "] Loaded " << target.label << " sheet: " << target.path << " (" << width << "x"
                  << height << ")\n";
    }
    return true;
}

int KRParticleSystem::draw(int n) { return m_random() % n; }

float KRParticleSystem::unit() { return static_cast<float>(draw(100)) / 100.0f; }

KRParticle& KRParticleSystem::emit(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& color,
                                   float alpha, float lifetime, float size)
{
    KRParticle& particle = m_particles[findDeadParticle()];
    particle.position = position;
    particle.velocity = velocity;
    particle.color = glm::vec4(color, alpha);
    particle.life = 1.0f;
    particle.lifetime = lifetime;
    particle.size = size;
    return particle;
}
