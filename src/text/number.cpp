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

} // namespace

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
