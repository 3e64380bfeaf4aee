#include "SessionDoubles.h"

#include "platform/shell/LocalVideoManager.h"
#include "render/KRFrameLimiter.h"
#include "rhi/KRRhiBackends.h"

namespace krtest {

DrivenProcess::DrivenProcess()
{
    process.video = std::make_unique<LocalVideoManager>(false, 0, "off", "runtime/vkr/", KRRhiBackend::null, 640, 480);
    auto driven = std::make_unique<SessionWindow>();
    window = driven.get();
    process.video->window = std::move(driven);
    process.frameLimiter = std::make_unique<KRFrameLimiter>(0);
    process.options.headless = true;
    process.config.profilerReportSeconds = 0.0;
    KRServiceSeams& seams = process.services;
    seams.clearAIDeferredAudio = [this] { log.push_back("clearAIDeferredAudio"); };
    seams.shutdownAIPool = [this] { log.push_back("shutdownAIPool"); };
    seams.clearGeometryCaches = [this] { log.push_back("clearGeometryCaches"); };
}

DrivenProcess::~DrivenProcess() = default;

} // namespace krtest
