// The legacy way of lighting the ground: the map's baked light map of a time of day (full), or
// the modern lighting modulated only by the map's baked object shadows. Chooses and uploads the
// R8 map (unit 14) and sends the two switches the terrain program reads.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;
class V2MapFile;

class KRTerrainClassicLightmap {
public:
    static constexpr int textureUnit = 14;

    explicit KRTerrainClassicLightmap(KRRhiDevice& device);
    ~KRTerrainClassicLightmap();

    // program: the terrain program, may be null; map may be null (the classic map goes off).
    void configure(const V2MapFile* map, bool full, int timeOfDay, KRRhiShaderProgram* program);
    // A square map of size x size bytes; any other list switches the classic map off.
    void upload(const std::vector<std::uint8_t>& bytes, int size, KRRhiShaderProgram* program);
    void setEnabled(bool on, KRRhiShaderProgram* program);
    void sendSwitches(KRRhiShaderProgram* program) const;

    bool enabled() const { return m_enabled; }
    bool full() const { return m_full; }
    int size() const { return m_size; }
    KRRhiTexture* texture() const { return m_texture.get(); }

private:
    struct Request {
        const V2MapFile* map = nullptr;
        bool full = false;
        int timeOfDay = 0;
        bool baked = false;
        bool operator==(const Request&) const = default;
    };

    KRRhiDevice& m_device;
    std::unique_ptr<KRRhiTexture> m_texture;
    int m_size = 0;
    bool m_enabled = false;
    bool m_full = false;
    bool m_cached = false;
    Request m_last;
};
