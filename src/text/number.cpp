#include "text/number.hpp"

#include <charconv>
#include <cstring>
#include <limits>

namespace txt {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals(const char* begin, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(end - begin) == n && std::memcmp(begin, word, n) == 0;
}

// Most fields are short plain decimals such as "123.45". When all their
// digits fit a 53-bit mantissa and the point moves it by at most 22 places,
// one division of two exact doubles is correctly rounded; anything else goes
// to from_chars.
bool plain_decimal(const char* begin, const char* end, double& value)
{
    static const double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    const char* p = begin;
    for (; p != end && is_digit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    std::size_t fraction_digits = 0;
    if (p != end && *p == '.') {
        for (++p; p != end && is_digit(*p); ++p, ++fraction_digits)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    digits += fraction_digits;
    if (p != end || digits == 0 || digits > 19 || mantissa > (std::uint64_t(1) << 53))
        return false;
    value = static_cast<double>(mantissa) / powers_of_ten[fraction_digits];
    return true;
}

// Up to eight bytes of digits with at most one point among them, converted
// as one 64-bit word (byte 0 the lowest); false for anything else. The
// digits give the same exact division as plain_decimal.
//
// For "123.45" (n = 6, the point at d = 3), a byte per column, byte 0 first:
//   word                 1  2  3  .  4  5  |  9      the field, then the text
//   point to '0', past
//   the field to '0'     1  2  3  0  4  5  0  0      all digits: checked at once
//   minus '0'            1  2  3  0  4  5  0  0      (as values, no longer text)
//   point taken out      1  2  3  4  5  0  0  0      bytes above it move down one
//   moved to the top     0  0  0  1  2  3  4  5      leading zeros
// and three multiplies fold the eight digits into 12345: pairs (byte i * 10 +
// byte i + 1), then fours, then the eight. 12345 / 10^2 = 123.45.
bool eight_byte_decimal(const char* p, std::size_t n, double& value)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t in_field = n >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * n)) - 1;
    word = (word & in_field) | ('0' * ones & ~in_field);

    // The first point, if any: the lowest zero byte of word ^ "........" is
    // exact (a borrow only ever marks bytes above a zero byte).
    const std::uint64_t x = word ^ ('.' * ones);
    const std::uint64_t points = (x - ones) & ~x & (0x80 * ones);
    std::size_t digits = n;
    std::size_t fraction_digits = 0;
    std::uint64_t below_point = ~std::uint64_t(0);
    if (points) {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(points)) / 8;
        word ^= std::uint64_t('.' ^ '0') << (8 * at);
        digits = n - 1;
        fraction_digits = n - 1 - at;
        below_point = (std::uint64_t(1) << (8 * at)) - 1;
    }
    // Every byte a digit: high nibble 3, and no carry out of it after + 6.
    constexpr std::uint64_t high_nibbles = 0xf0 * ones;
    if (((word & high_nibbles) | (((word + 6 * ones) & high_nibbles) >> 4)) != 0x33 * ones || digits == 0)
        return false;

    std::uint64_t v = word - '0' * ones;
    v = (v & below_point) | ((v >> 8) & ~below_point);
    v <<= 8 * (8 - digits);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000ff000000ffu) * (100 + (std::uint64_t(1000000) << 32))) +
         (((v >> 16) & 0x000000ff000000ffu) * (1 + (std::uint64_t(10000) << 32)))) >>
        32;
    static const double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    value = static_cast<double>(static_cast<std::uint32_t>(v)) / powers_of_ten[fraction_digits];
    return true;
}

} // namespace

bool string_to_double(const char* begin, const char* end, const char* readable_end, double& value)
{
    const char* p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    double result;
    if (p != end && end - p <= 8 && readable_end - p >= 8 && eight_byte_decimal(p, static_cast<std::size_t>(end - p), result)) {
        value = negative ? -result : result;
        return true;
    }
    return string_to_double(begin, end, value);
}

bool string_to_double(const char* begin, const char* end, double& value)
{
    if (begin == end)
        return false;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
        if (begin == end)
            return false;
    }
    double result;
    if (is_digit(*begin) || *begin == '.') {
        // from_chars takes no sign here (it was consumed above) and, since
        // the first byte is a digit or a point, none of its inf/nan forms.
        if (!plain_decimal(begin, end, result)) {
            const auto parsed = std::from_chars(begin, end, result, std::chars_format::general);
            if (parsed.ec != std::errc() || parsed.ptr != end)
                return false;
        }
    } else if (equals(begin, end, "inf") || equals(begin, end, "INF") || equals(begin, end, "infinity") ||
               equals(begin, end, "INFINITY")) {
        result = std::numeric_limits<double>::infinity();
    } else if (equals(begin, end, "nan") || equals(begin, end, "NAN")) {
        result = std::numeric_limits<double>::quiet_NaN();
    } else {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

bool string_to_uint32(const std::string& text, std::uint32_t& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || !is_digit(*begin))
        return false;
    std::uint32_t result;
    const auto parsed = std::from_chars(begin, end, result, 10);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return false;
    value = result;
    return true;
}

} // namespace txt
