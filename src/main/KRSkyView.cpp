#include "main/KRSkyView.h"

#include "legacy/assets/V2Sky.h"
#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"

namespace {

constexpr float kFieldOfView = 1.0f;   // radians
constexpr float kNearPlane = 0.5f;
constexpr float kFarPlane = 1000.0f;

} // namespace

void KRSkyView::render(KRRhiDevice& device, int width, int height)
{
    Camera camera(glm::vec3(0.0f, 20.0f, 0.0f), kFieldOfView, static_cast<float>(width) / static_cast<float>(height),
                  kNearPlane, kFarPlane);
    camera.setOrientation({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = "World sky";
    device.cmd().beginPass(pass);
    m_sky.Render(camera);
    device.cmd().endPass();
}
