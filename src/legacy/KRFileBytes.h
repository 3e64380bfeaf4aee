// The whole content of a file, mapped read-only into memory, for reading with KRByteCursor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class KRFileBytes {
public:
    // Maps the file; on failure bytes() is empty and error() says why.
    explicit KRFileBytes(const std::filesystem::path& path);
    ~KRFileBytes();
    KRFileBytes(const KRFileBytes&) = delete;
    KRFileBytes& operator=(const KRFileBytes&) = delete;

    bool isOpen() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }   // the system's text; empty when open
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    std::string m_error;
};
