#include "legacy/KRFileBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

KRFileBytes::KRFileBytes(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        m_error = S_ISREG(status.st_mode) ? std::strerror(errno) : "not a regular file";
        ::close(fd);
        return;
    }
    m_size = static_cast<std::size_t>(status.st_size);
    if (m_size > 0) {
        void* mapping = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            m_error = std::strerror(errno);
            m_size = 0;
        } else {
            m_data = static_cast<const std::uint8_t*>(mapping);
            m_mapped = true;
        }
    }
    ::close(fd);
}

KRFileBytes::~KRFileBytes()
{
    if (m_mapped) {
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    }
}
