#include "platform/KRGameVersion.h"

namespace {

// C-locale classes; bytes of non-ASCII characters are neither.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int kMaximumDigits = 9;

} // namespace

std::uint32_t KRGameVersion::parse(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    if (at < text.size() && (text[at] == 'v' || text[at] == 'V')) {
        ++at;
    }
    std::uint32_t number = 0;
    int digits = 0;
    while (at < text.size() && digits < kMaximumDigits && isDigit(text[at])) {
        number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
        ++digits;
        ++at;
    }
    if (digits == 0) {
        return 0;
    }
    if (at == text.size() || text[at] == '-' || isSpace(text[at])) {
        return number;
    }
    return 0;
}

std::string KRGameVersion::label(std::uint32_t buildNumber)
{
    if (buildNumber == 0) {
        return std::string(kVersionText) + " (built from source)";
    }
    return std::string(kVersionText) + " (build " + std::to_string(buildNumber) + ")";
}

std::string KRGameVersion::describe(std::uint32_t buildNumber)
{
    // append rather than "v" + …: g++ 12 at -O3 misreads the prefix insert as overflowing.
    return buildNumber == 0 ? "a build from source" : std::string("v").append(std::to_string(buildNumber));
}
