// How the entry point reaches services that sit beside it: the AI worker pool with its queue of
// creature sounds asked for on workers, and the shared caches of model geometry. The defaults
// stand for a build without them: no workers (every loop runs on the calling thread), nothing to
// clear or stop; the program installs the real operations where it has them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

class KRRhiDevice;

struct KRServiceSeams {
    using Body = std::function<void(std::size_t)>;

    std::function<std::size_t()> aiWorkerCount = [] { return std::size_t{0}; };
    // Runs body(index) for every index below count and returns when all have run.
    std::function<void(std::size_t count, const Body& body)> aiParallelFor = [](std::size_t count, const Body& body) {
        for (std::size_t index = 0; index < count; ++index)
            body(index);
    };
    std::function<void()> clearAIDeferredAudio = [] {};
    std::function<void()> shutdownAIPool = [] {};
    std::function<void()> clearGeometryCaches = [] {};
    // Points model geometry's shader creation at the render device (null to let go of it).
    std::function<void(KRRhiDevice*)> setGeometryShaderDevice = [](KRRhiDevice*) {};
    // Points the shared glTF PBR programs at the render device and the runtime's shader folder.
    std::function<void(KRRhiDevice*, const std::string& shaderFolder)> setPBRShaders = [](KRRhiDevice*,
                                                                                          const std::string&) {};
    // Releases the PBR programs and forgets their device; runs while the device still lives.
    std::function<void()> releasePBRShaders = [] {};
};
