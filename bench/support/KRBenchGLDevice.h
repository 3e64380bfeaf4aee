// An OpenGL 4.1 device on a hidden window of the given side, or none, with the reason given to the
// benchmark (which then reports an error). Needs a display: run the benchmark under xvfb-run.
#pragma once
#include <benchmark/benchmark.h>

#include <memory>

class KRRhiDevice;
struct GLFWwindow;

class KRBenchGLDevice {
public:
    KRBenchGLDevice(benchmark::State& state, int side);
    ~KRBenchGLDevice();
    KRBenchGLDevice(const KRBenchGLDevice&) = delete;
    KRBenchGLDevice& operator=(const KRBenchGLDevice&) = delete;

    KRRhiDevice* device() const { return m_device.get(); }

private:
    GLFWwindow* m_window = nullptr;
    std::unique_ptr<KRRhiDevice> m_device;
};
