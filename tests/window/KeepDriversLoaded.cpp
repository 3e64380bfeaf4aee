// The GL driver is unloaded when a context goes away, which leaves its own allocations without a
// symbol for the leak checker's suppressions; keeping it loaded for the whole run lets them match.
#include <dlfcn.h>

namespace {

const bool g_driversKept = [] {
    for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}();

} // namespace
