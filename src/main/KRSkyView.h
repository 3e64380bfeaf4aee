// What a windowed session draws of its world until the world renderers join the frame: the map's
// day sky seen from a fixed camera looking along the horizon, on a screen pass of its own.
#pragma once

class KRRhiDevice;
class V2Sky;

class KRSkyView {
public:
    explicit KRSkyView(V2Sky& sky) : m_sky(sky) {}

    // Clears the screen and draws the sky over it for a framebuffer of this size.
    void render(KRRhiDevice& device, int width, int height);

private:
    V2Sky& m_sky;
};
