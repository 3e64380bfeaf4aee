// What the terrain asks of the trodden-ground trail map each main-view frame: fade by the time
// since the previous main-view frame, stamp what was queued, upload, and bind for drawing.
#pragma once
#include <string_view>

class KRRhiShaderProgram;

class KRTerrainTrails {
public:
    virtual ~KRTerrainTrails() = default;
    virtual void decay(float seconds) = 0;
    virtual void processStampQueue() = 0;
    virtual void uploadToGPU() = 0;
    virtual bool hasGPUTexture() const = 0;
    virtual void bind(KRRhiShaderProgram& program, std::string_view sampler, int unit) = 0;
};
