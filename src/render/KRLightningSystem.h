// When lightning strikes during rain, how bright each stroke is over time, where in the sky it is
// and how much after-glow the sky keeps. A timing and envelope model that draws nothing itself: one
// main bolt at a time, which may strike again, and in the insane storm mode up to six more at once.
#pragma once
#include <glm/vec3.hpp>

#include <functional>
#include <vector>

class KRLightningSystem {
public:
    static constexpr int kMaxExtras = 6;
    static constexpr float kRainThreshold = 0.3f;

    struct ExtraBolt {
        int id = 0;
        glm::vec3 direction{0.0f, 1.0f, 0.0f};
        float distance = 0.0f;
        float firstPeak = 1.0f;
        float peak = 1.0f;
        float startLevel = 0.0f;
        float time = 0.0f;
        float duration = 0.0f;
        float flickerHz = 12.0f;
        float flickerPhase = 0.0f;
        int restrikesLeft = 0;
        float restrikeTimer = 0.0f;
        int strokeIndex = 0;
        float intensity = 0.0f;
    };
    struct ActiveBolt {
        int id = 0;
        glm::vec3 direction{0.0f, 1.0f, 0.0f};
        float distance = 0.0f;
        float intensity = 0.0f;
        int strokeIndex = 0;
    };
    // A uniform draw in [0, 1).
    using UnitRandom = std::function<float()>;

    // Draws from a Mersenne Twister seeded by the random device unless a source is given.
    explicit KRLightningSystem(UnitRandom unit = {});

    void setInsane(bool on);
    void update(float dt, float rain);

    float getFlashIntensity() const;
    glm::vec3 getBoltDirection() const;
    std::vector<ActiveBolt> activeBolts() const;
    float envelopeAt(float t) const;
    static float strokeEnvelope(float t, float duration, float startRatio, float flickerHz, float flickerPhase);

    bool isInsane() const { return m_insane; }
    float cooldown() const { return m_cooldown; }
    int restrikesLeft() const { return m_restrikesLeft; }
    int boltId() const { return m_boltId; }
    int strokeIndex() const { return m_strokeIndex; }
    float peak() const { return m_peak; }
    float startLevel() const { return m_startLevel; }
    const std::vector<ExtraBolt>& extras() const { return m_extras; }

    float flash = 0.0f;
    bool boltStruck = false;
    float distance = 0.5f;
    float afterglow = 0.0f;
    glm::vec3 boltDirection{0.0f, 1.0f, 0.0f};

private:
    float draw() { return m_unit(); }
    void advanceStroke(float dt);
    void triggerBolt();
    float rollNextInterval(float rain);
    glm::vec3 rollDirection();
    void spawnExtra();
    void updateExtras(float dt);
    void rollStroke(float& duration, float& flickerHz, float& flickerPhase);

    UnitRandom m_unit;
    float m_strokeTime = 0.0f;
    float m_strokeDuration = 0.0f;
    float m_peak = 1.0f;
    float m_firstPeak = 1.0f;
    float m_startLevel = 0.0f;
    bool m_restrikeInProgress = false;
    int m_boltCounter = 0;
    int m_boltId = 0;
    int m_strokeIndex = 0;
    float m_flickerHz = 12.0f;
    float m_flickerPhase = 0.0f;
    int m_restrikesLeft = 0;
    float m_restrikeTimer = 0.0f;
    float m_cooldown = 0.0f;
    bool m_insane = false;
    std::vector<ExtraBolt> m_extras;
    float m_extraTimer = 0.0f;
};
