// The one careful reader of binary files: a little-endian cursor over a block of bytes that
// owns the position, the bounds and the error. Every read checks what is left first; a read
// past the end fails the cursor (it stays failed and every later read gives zero), so no
// reader ever indexes raw memory itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class KRByteCursor {
public:
    // bytes: the data (borrowed, must outlive the cursor); sourceName: named in error messages.
    KRByteCursor(std::span<const std::uint8_t> bytes, std::string sourceName);

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }   // empty while ok
    // Throws std::ios_base::failure with the error once a read has failed.
    void throwIfFailed() const;
    std::size_t position() const { return m_position; }    // bytes consumed so far
    std::size_t remaining() const { return m_bytes.size() - m_position; }
    std::size_t size() const { return m_bytes.size(); }

    std::uint8_t getUint8(const char* what);
    std::int16_t getInt16(const char* what);
    std::uint16_t getUint16(const char* what);
    std::int32_t getInt32(const char* what);
    std::uint32_t getUint32(const char* what);
    float getFloat(const char* what);
    // A fixed-width text field: cut at the first NUL; byte maxChars and later never count.
    std::string getFixedString(std::size_t width, std::size_t maxChars, const char* what);
    // The next n bytes, or an empty span (and a failed cursor) when fewer are left.
    std::span<const std::uint8_t> getBytes(std::size_t n, const char* what);
    // Copies n little-endian 16-bit values into out (which must hold n).
    bool getUint16Array(std::uint16_t* out, std::size_t n, const char* what);
    bool getInt16Array(std::int16_t* out, std::size_t n, const char* what);
    bool skip(std::size_t n, const char* what);

    // Checks a count read from the file before anything is allocated for it: it must not be
    // negative and count × elementSize bytes must still be left. Fails the cursor otherwise.
    bool checkCount(std::int64_t count, std::size_t elementSize, const char* what);
    // Fails the cursor with a message (the first failure is kept).
    void fail(const std::string& message);

private:
    bool need(std::size_t n, const char* what);

    std::span<const std::uint8_t> m_bytes;
    std::string m_sourceName;
    std::size_t m_position = 0;
    std::string m_error;
};
