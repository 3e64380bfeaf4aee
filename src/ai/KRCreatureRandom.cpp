#include "ai/KRCreatureRandom.h"

#include <atomic>
#include <numbers>

namespace {

std::atomic<std::uint64_t> g_sessionSeed{0};

// Spreads nearby inputs (ids 1, 2, 3 …) over the whole 64-bit range.
std::uint64_t mixBits(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

} // namespace

void KRCreatureRandom::setSessionSeed(std::uint64_t seed)
{
    g_sessionSeed.store(seed);
}

std::uint64_t KRCreatureRandom::sessionSeed()
{
    return g_sessionSeed.load();
}

KRCreatureRandom::KRCreatureRandom(std::uint64_t uniqueId) : m_engine(mixBits(sessionSeed() ^ mixBits(uniqueId))) {}

double KRCreatureRandom::uniform()
{
    // The top 53 bits as a fraction: the same on every standard library.
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

std::int64_t KRCreatureRandom::between(std::int64_t low, std::int64_t high)
{
    if (high <= low) return low;
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1u;
    if (span == 0) return static_cast<std::int64_t>(m_engine());   // the whole 64-bit range
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + m_engine() % span);
}

float KRCreatureRandom::angle()
{
    return static_cast<float>(uniform() * 2.0 * std::numbers::pi);
}
