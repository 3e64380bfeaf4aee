// Small pictures of legacy models for the menus: a model drawn into an off-screen canvas with a
// fixed studio set-up (a camera fitted to its bounding sphere, a fixed key light, neutral lighting
// inputs), and the request-and-update cycle that loads and draws a named model a quarter of a
// second after the menu's selection last changed, into a 512 x 512 image.
#pragma once
#include <memory>
#include <string>

#include <glm/vec3.hpp>

class KRGeometry;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class V2CarFile;

struct KRPreviewCanvas {
    std::unique_ptr<KRRhiTexture> texture;
    std::unique_ptr<KRRhiRenderTarget> target;

    KRPreviewCanvas();
    ~KRPreviewCanvas();
    KRPreviewCanvas(KRPreviewCanvas&&) noexcept;
    KRPreviewCanvas& operator=(KRPreviewCanvas&&) noexcept;
    bool complete() const { return texture != nullptr && target != nullptr; }
};

struct KRPreviewShot {
    int mode = 0;      // 0 the whole model, 1 the top slice
    float yaw = 0.0f;  // degrees
};

struct KRPreviewFraming {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

KRPreviewCanvas krCreatePreviewCanvas(KRRhiDevice& device, int size, const char* name);
// The sphere the camera fits; radius 0 for a geometry without vertices.
KRPreviewFraming krFrameModelShot(const KRGeometry& geometry, const KRPreviewShot& shot);
bool krDrawModelShot(KRRhiDevice& device, KRGeometry& geometry, KRPreviewCanvas& canvas, const KRPreviewShot& shot);
bool krDrawModelShot(KRRhiDevice& device, KRGeometry& geometry, KRPreviewCanvas& canvas, const KRPreviewShot& shot,
                     const KRPreviewFraming& framing);

class KRModelPreview {
public:
    static constexpr int kCanvasSize = 512;
    static constexpr double kDelaySeconds = 0.25;

    KRModelPreview();
    ~KRModelPreview();

    // An empty path forgets everything; the same path again changes nothing.
    void request(const std::string& path, double now);
    // Draws the requested model once it has been requested for a quarter of a second.
    void update(KRRhiDevice& device, double now);
    bool renderNow(KRRhiDevice& device);
    void clear();
    void releaseTarget();
    bool ensureTarget(KRRhiDevice& device);

    bool done() const { return m_done; }
    bool failed() const { return m_failed; }
    // The image the menus draw, while done.
    KRRhiTexture* image() const { return m_canvas.texture.get(); }

private:
    bool fail();
    bool loadRequested();

    std::string m_requestedPath;
    std::string m_loadedPath;
    double m_requestTime = 0.0;
    bool m_done = false;
    bool m_failed = false;
    std::shared_ptr<V2CarFile> m_model;
    KRPreviewCanvas m_canvas;
};
