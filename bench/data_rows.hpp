// The benchmark's table: a fixed header and rows drawn from a seeded
// generator of our own, so that every machine writes the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// splitmix64: small, fast, and the same on every platform and compiler.
class splitmix64 {
public:
    explicit splitmix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform enough in [0, bound) for bounds far below 2^64.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

constexpr std::uint64_t default_seed = 20240601;
constexpr std::size_t fields_per_row = 8;

// "id_n|price_n|qty_n|ratio_n|city_s|name_s|flag_s|note" and a line feed.
void append_header(std::string& out);

// One row with the given id, drawing its other fields from `random`.
void append_row(std::string& out, std::uint64_t id, splitmix64& random);

// The header and rows 1..row_count, as the generator writes them to a file.
std::string make_table(std::uint64_t row_count, std::uint64_t seed = default_seed);

} // namespace bench
