#include "legacy/KRByteCursor.h"

#include <bit>
#include <cstring>
#include <limits>

KRByteCursor::KRByteCursor(std::span<const std::uint8_t> bytes, std::string sourceName)
    : m_bytes(bytes), m_sourceName(std::move(sourceName))
{
}

void KRByteCursor::fail(const std::string& message)
{
    if (m_error.empty()) {
        m_error = m_sourceName + ": " + message;
    }
}

bool KRByteCursor::need(std::size_t n, const char* what)
{
    if (!ok()) {
        return false;
    }
    if (n > remaining()) {
        fail(std::string("ends early while reading ") + what + " at byte " + std::to_string(m_position) + " (" +
             std::to_string(n) + " bytes needed, " + std::to_string(remaining()) + " left)");
        return false;
    }
    return true;
}

std::uint8_t KRByteCursor::getUint8(const char* what)
{
    if (!need(1, what)) {
        return 0;
    }
    return m_bytes[m_position++];
}

std::uint16_t KRByteCursor::getUint16(const char* what)
{
    if (!need(2, what)) {
        return 0;
    }
    const std::uint8_t* p = m_bytes.data() + m_position;
    m_position += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int16_t KRByteCursor::getInt16(const char* what)
{
    return static_cast<std::int16_t>(getUint16(what));
}

std::uint32_t KRByteCursor::getUint32(const char* what)
{
    if (!need(4, what)) {
        return 0;
    }
    const std::uint8_t* p = m_bytes.data() + m_position;
    m_position += 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t KRByteCursor::getInt32(const char* what)
{
    return static_cast<std::int32_t>(getUint32(what));
}

float KRByteCursor::getFloat(const char* what)
{
    const std::uint32_t bits = getUint32(what);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string KRByteCursor::getFixedString(std::size_t width, std::size_t maxChars, const char* what)
{
    const std::span<const std::uint8_t> field = getBytes(width, what);
    std::string text;
    for (std::size_t i = 0; i < field.size() && i < maxChars && field[i] != 0; ++i) {
        text.push_back(static_cast<char>(field[i]));
    }
    return text;
}

std::span<const std::uint8_t> KRByteCursor::getBytes(std::size_t n, const char* what)
{
    if (!need(n, what)) {
        return {};
    }
    std::span<const std::uint8_t> part = m_bytes.subspan(m_position, n);
    m_position += n;
    return part;
}

bool KRByteCursor::getUint16Array(std::uint16_t* out, std::size_t n, const char* what)
{
    if (n > std::numeric_limits<std::size_t>::max() / 2) {
        fail(std::string("impossible length for ") + what);
        return false;
    }
    const std::span<const std::uint8_t> raw = getBytes(n * 2, what);
    if (raw.size() != n * 2) {
        return false;
    }
    if constexpr (std::endian::native == std::endian::little) {
        if (n != 0) {   // an empty block may have no address
            std::memcpy(out, raw.data(), raw.size());
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
        }
    }
    return true;
}

bool KRByteCursor::getInt16Array(std::int16_t* out, std::size_t n, const char* what)
{
    return getUint16Array(reinterpret_cast<std::uint16_t*>(out), n, what);
}

bool KRByteCursor::skip(std::size_t n, const char* what)
{
    if (!need(n, what)) {
        return false;
    }
    m_position += n;
    return true;
}

bool KRByteCursor::checkCount(std::int64_t count, std::size_t elementSize, const char* what)
{
    if (!ok()) {
        return false;
    }
    if (count < 0) {
        fail(std::string("negative ") + what + " (" + std::to_string(count) + ")");
        return false;
    }
    if (elementSize != 0 && static_cast<std::uint64_t>(count) > remaining() / elementSize) {
        fail("ends early: " + std::string(what) + " of " + std::to_string(count) + " needs " +
             std::to_string(static_cast<std::uint64_t>(count)) + " × " + std::to_string(elementSize) +
             " bytes, only " + std::to_string(remaining()) + " left at byte " + std::to_string(m_position));
        return false;
    }
    return true;
}

void KRByteCursor::throwIfFailed() const
{
    if (!ok()) {
        throw std::ios_base::failure(m_error);
    }
}
