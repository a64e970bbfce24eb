// A set of byte values, and where its members lie in a run of bytes as a bit
// mask: bit i stands for byte i. Sixteen bytes per SSE2 compare for a set of
// up to sixteen members (one compare per member), a table look-up per byte
// for a larger one.
//
// Example, the set {'|'} over the 16 bytes "ab|c||d|efgh|ijk" (byte 0 first):
//   bytes     a b | c | | d | e f g h | i j k
//   cmpeq     0 0 F 0 F F 0 F 0 0 0 0 F 0 0 0   (F: all ones in that lane)
//   movemask  bit i = the top bit of byte i: 0b0001000010110100 = 0x10b4
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <string_view>

namespace txt {

// The low `count` bits set, count <= 64.
inline std::uint64_t low_bits(std::size_t count)
{
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

// The number of bits set, without a branch or a call: x86-64's baseline has
// no popcount instruction, and __builtin_popcountll becomes a libgcc call.
// Bits are summed in pairs, then nibbles, then bytes, and the multiply adds
// the eight byte counts into the top byte.
inline unsigned bit_count(std::uint64_t m)
{
    m -= (m >> 1) & 0x5555555555555555u;
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<unsigned>((m * 0x0101010101010101u) >> 56);
}

class byte_set {
public:
    static constexpr std::size_t max_vector_members = 16;

    // No members.
    byte_set() { std::memset(members_, 0, sizeof members_); }

    // The bytes of `members` that are not in `excluded`; a byte given twice
    // is one member.
    byte_set(std::string_view members, std::string_view excluded) : byte_set()
    {
        for (const char c : members)
            members_[static_cast<unsigned char>(c)] = true;
        for (const char c : excluded)
            members_[static_cast<unsigned char>(c)] = false;
        std::size_t count = 0;
        for (unsigned b = 0; b < 256; ++b) {
            if (!members_[b])
                continue;
            if (count < max_vector_members)
                vectors_[count] = _mm_set1_epi8(static_cast<char>(b));
            ++count;
        }
        vector_count_ = count;
        vectorised_ = count <= max_vector_members;
    }

    // Whether both sets have the same members.
    bool operator==(const byte_set& other) const { return std::memcmp(members_, other.members_, sizeof members_) == 0; }

    bool contains(unsigned char b) const { return members_[b]; }
    bool contains(char c) const { return members_[static_cast<unsigned char>(c)]; }

    // The members among the 64 bytes at p, which must all be readable.
    std::uint64_t mask64(const unsigned char* p) const
    {
        if (!vectorised_)
            return table_mask(p, 64);
        if (vector_count_ == 0)
            return 0;
        return lane_mask(p) | lane_mask(p + 16) << 16 | lane_mask(p + 32) << 32 | lane_mask(p + 48) << 48;
    }

    // The members among the `count` bytes at p (count <= 64), reading no byte
    // at or past `limit`, which is at least p + count: bytes up to it may be
    // read whole lanes at a time. Bits from `count` up are clear.
    std::uint64_t mask(const unsigned char* p, std::size_t count, const unsigned char* limit) const
    {
        if (count == 0)
            return 0;
        const std::size_t lanes = (count + 15) / 16;
        if (static_cast<std::size_t>(limit - p) >= 16 * lanes)
            return lanes_mask(p, lanes) & low_bits(count);
        // The text ends within the last lane: classify a copy instead.
        alignas(16) unsigned char copy[64] = {};
        std::memcpy(copy, p, count);
        return lanes_mask(copy, lanes) & low_bits(count);
    }

private:
    // The members among the 16 * lanes bytes at p (lanes <= 4), which must
    // all be readable.
    std::uint64_t lanes_mask(const unsigned char* p, std::size_t lanes) const
    {
        if (!vectorised_)
            return table_mask(p, 16 * lanes);
        if (vector_count_ == 0)
            return 0;
        std::uint64_t m = 0;
        for (std::size_t lane = 0; lane < lanes; ++lane)
            m |= lane_mask(p + 16 * lane) << (16 * lane);
        return m;
    }

    // For a set of 1 to 16 members. Most delimiter sets have one or two,
    // which get no loop.
    std::uint64_t lane_mask(const unsigned char* p) const
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_cmpeq_epi8(bytes, vectors_[0]);
        if (vector_count_ == 2) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, vectors_[1]));
        } else {
            for (std::size_t k = 1; k < vector_count_; ++k)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, vectors_[k]));
        }
        return static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
    }

    std::uint64_t table_mask(const unsigned char* p, std::size_t count) const
    {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < count; ++i)
            m |= std::uint64_t(members_[p[i]]) << i;
        return m;
    }

    bool members_[256];
    __m128i vectors_[max_vector_members] = {};
    std::size_t vector_count_ = 0;
    bool vectorised_ = true;
};

} // namespace txt
