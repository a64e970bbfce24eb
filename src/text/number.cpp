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
        const auto parsed = std::from_chars(begin, end, result, std::chars_format::general);
        if (parsed.ec != std::errc() || parsed.ptr != end)
            return false;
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
