// A fixed-size table that one thread (the main thread) publishes and any thread reads: the
// entries are written first and the count is then stored with release ordering; a reader loads
// the count with acquire ordering and reads the entries below it. Entries are held as 32-bit
// atomic words, so a reader running while the table is published again sees each word either
// old or new (an entry may mix both), never a torn word.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

template <typename Entry, std::size_t Capacity>
class KRPublishedTable {
    static_assert(std::is_trivially_copyable_v<Entry> && sizeof(Entry) % sizeof(std::uint32_t) == 0);
    static constexpr std::size_t kWords = sizeof(Entry) / sizeof(std::uint32_t);

public:
    static constexpr std::size_t kCapacity = Capacity;

    // Writes the entries (at most Capacity; later ones are dropped), then their count.
    void publish(std::span<const Entry> entries)
    {
        const std::size_t count = std::min(entries.size(), Capacity);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t words[kWords];
            std::memcpy(words, &entries[i], sizeof(Entry));
            for (std::size_t w = 0; w < kWords; ++w) {
                m_entries[i][w].store(words[w], std::memory_order_relaxed);
            }
        }
        m_count.store(count, std::memory_order_release);
    }

    std::uint64_t count() const { return m_count.load(std::memory_order_acquire); }

    // Entry min(i, Capacity - 1).
    Entry entry(std::uint64_t i) const
    {
        const auto& stored = m_entries[std::min<std::uint64_t>(i, Capacity - 1)];
        std::uint32_t words[kWords];
        for (std::size_t w = 0; w < kWords; ++w) {
            words[w] = stored[w].load(std::memory_order_relaxed);
        }
        Entry value;
        std::memcpy(&value, words, sizeof(Entry));
        return value;
    }

private:
    std::array<std::array<std::atomic<std::uint32_t>, kWords>, Capacity> m_entries{};
    std::atomic<std::uint64_t> m_count{0};
};
