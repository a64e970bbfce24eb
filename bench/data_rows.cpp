/*
 * Builds the benchmark's table as text appended to a string. make_table writes the header, then
 * passes one seeded generator to append_row for ids 1 to row_count, so a row's bytes depend on the
 * draws made before it. Adding or dropping a draw therefore changes the random fields that follow,
 * in later rows too.
 */
#include "data_rows.hpp"

#include <charconv>

namespace bench {

namespace {

// Twenty cities, Paris among them, so that a city test keeps about 5%.
const char* const cities[] = {"Paris",  "London", "Berlin", "Madrid", "Rome",   "Vienna",   "Prague",
                              "Warsaw", "Lisbon", "Dublin", "Oslo",   "Athens", "Helsinki", "Zurich",
                              "Munich", "Lyon",   "Milan",  "Porto",  "Sevilla", "Krakow"};

const char* const words[] = {"alpha",  "bravo",  "carbon", "dolphin",  "emerald", "fresh",  "green",  "harbor",
                             "island", "jasmine", "kettle", "lemon",   "marble",  "northern", "ocean",  "pepper",
                             "quartz", "river",  "silver", "tiger",    "umber",   "velvet", "winter", "yellow"};

template <std::size_t N>
const char* pick(const char* const (&list)[N], splitmix64& random)
{
    return list[random.below(N)];
}

void append_uint(std::string& out, std::uint64_t n)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

// `n` with exactly `width` digits, leading zeros kept.
void append_padded(std::string& out, std::uint64_t n, int width)
{
    // Filled from the last digit backwards, so 7 with width 2 gives "07". Digits of n beyond width
    // are dropped, and width must not exceed the 24 bytes here.
    char digits[24];
    for (int i = width - 1; i >= 0; --i, n /= 10)
        digits[i] = static_cast<char>('0' + n % 10);
    out.append(digits, static_cast<std::size_t>(width));
}

} // namespace

void append_header(std::string& out)
{
    // The names stand in the order in which append_row writes the fields.
    out += "id_n|price_n|qty_n|ratio_n|city_s|name_s|flag_s|note\n";
}

void append_row(std::string& out, std::uint64_t id, splitmix64& random)
{
    append_uint(out, id);
    out += '|';
    // Drawn as whole cents so that no rounding enters: 12305 is written as 123.05.
    const std::uint64_t cents = random.below(100001); // 0.00 to 1000.00
    append_uint(out, cents / 100);
    out += '.';
    append_padded(out, cents % 100, 2);
    out += '|';
    append_uint(out, random.below(101));
    out += '|';
    out += "0.";
    append_padded(out, random.below(1000000), 6);
    out += '|';
    out += pick(cities, random);
    out += '|';
    out += static_cast<char>('A' + random.below(26));
    for (int i = 1; i < 8; ++i)
        out += static_cast<char>('a' + random.below(26));
    out += '|';
    out += random.below(2) ? 'Y' : 'N';
    out += '|';
    const std::uint64_t word_count = 4 + random.below(2);
    for (std::uint64_t w = 0; w < word_count; ++w) {
        if (w)
            out += ' ';
        out += pick(words, random);
    }
    out += '\n';
}

std::string make_table(std::uint64_t row_count, std::uint64_t seed)
{
    std::string out;
    // An estimate, not a limit: a note of five eight-letter words already takes 44 bytes with its
    // spaces, and the string grows if rows outrun the reserve.
    out.reserve(static_cast<std::size_t>(row_count) * 80 + 64);
    append_header(out);
    splitmix64 random(seed);
    for (std::uint64_t id = 1; id <= row_count; ++id)
        append_row(out, id, random);
    return out;
}

} // namespace bench
