#include "rhi/gl/KRGLCallCounter.h"

namespace {

std::map<std::string, std::uint64_t>& counts()
{
    static std::map<std::string, std::uint64_t> byName;
    return byName;
}

} // namespace

void KRGLCallCounter::startRecording()
{
    counts().clear();
    s_recording = true;
}

void KRGLCallCounter::stopRecording()
{
    s_recording = false;
}

const std::map<std::string, std::uint64_t>& KRGLCallCounter::recorded()
{
    return counts();
}

std::uint64_t KRGLCallCounter::recorded(const std::string& name)
{
    const auto found = counts().find(name);
    return found == counts().end() ? 0 : found->second;
}

void KRGLCallCounter::record(const char* name)
{
    ++counts()[name];
}
