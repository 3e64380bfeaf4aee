#include "platform/KRLogger.h"

#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

namespace {

const char* const kChannelNames[KRLogger::kChannelCount] = {"console", "errors", "startup", "network"};

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

LogStream::LogStream(KRLogger& logger, KRLogChannel channel) : m_logger(logger)
{
    m_logger.m_mutex.lock();
    m_holdsLock = true;
    m_target = &m_logger.targetOf(channel);
}

LogStream::~LogStream()
{
    m_target->flush();
    if (m_holdsLock)
        m_logger.m_mutex.unlock();
}

LogStream& LogStream::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
    *m_target << manipulator;
    return *this;
}

KRLogger& KRLogger::instance()
{
    static KRLogger logger;
    return logger;
}

std::ostream& KRLogger::targetOf(KRLogChannel channel)
{
    const auto& file = m_files[static_cast<int>(channel)];
    if (file && file->is_open())
        return *file;
    return std::cout;
}

void KRLogger::configure(const std::string& console, const std::string& errors, const std::string& startup,
                         const std::string& network, const KRLogDetail& detail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_detail = detail;
    openChannel(KRLogChannel::Console, console);
    openChannel(KRLogChannel::Errors, errors);
    openChannel(KRLogChannel::Startup, startup);
    openChannel(KRLogChannel::Network, network);
    m_configured = true;
}

void KRLogger::openChannel(KRLogChannel channel, const std::string& path)
{
    if (path.empty())
        return;
    const std::string expanded = expandPath(path);
    createParentDirectories(expanded);
    auto& file = m_files[static_cast<int>(channel)];
    file = std::make_unique<std::ofstream>(expanded, std::ios::out | std::ios::app);
    if (!file->is_open()) {
        std::cout << "[Logger] Failed to open " << kChannelNames[static_cast<int>(channel)] << " log: " << expanded
                  << "\n";
        file.reset();
    }
}

void KRLogger::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& file : m_files)
        if (file && file->is_open())
            file->flush();
}

void KRLogger::shutdown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& file : m_files) {
        if (file && file->is_open())
            file->flush();
        file.reset();
    }
    m_configured = false;
}

std::string KRLogger::expandPath(const std::string& path)
{
    const char* home = std::getenv("HOME");
    if (path.empty() || path[0] != '~' || !home)
        return path;
    return home + path.substr(1);
}

bool KRLogger::createParentDirectories(const std::string& path)
{
    const size_t last = path.find_last_of("/\\");
    if (last == std::string::npos)
        return true;
    const std::string prefix = path.substr(0, last);
    std::string folder;
    for (size_t i = 0; i < prefix.size(); ++i) {
        folder += prefix[i];
        const bool atFolderEnd = isSeparator(prefix[i]) || i + 1 == prefix.size();
        if (atFolderEnd && !(folder.size() == 1 && isSeparator(folder[0])))
            mkdir(folder.c_str(), 0755);
    }
    return true;
}

LogStream krConsoleLine()
{
    return KRLogger::instance().stream(KRLogChannel::Console);
}
