// The text-to-number conversions must accept exactly their grammar (for a
// double: within its range), and a double they accept must be the one strtod
// reads from the same text.
//
// Input: the whole input is the text, given to both conversions.
#include "text/number.hpp"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
//   | sign? (inf | INF | infinity | INFINITY | nan | NAN)
bool double_grammar(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::string rest = s.substr(i);
    if (rest == "inf" || rest == "INF" || rest == "infinity" || rest == "INFINITY" || rest == "nan" || rest == "NAN")
        return true;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i]))
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    return i == s.size();
}

// '+'? digits, at most 4294967295; the value when it fits.
bool uint32_grammar(const std::string& s, std::uint32_t& value)
{
    std::size_t i = s.empty() || s[0] != '+' ? 0 : 1;
    if (i == s.size())
        return false;
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i]))
            return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
        if (v > 0xffffffffu)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

[[noreturn]] void mismatch(const char* what, const std::string& text)
{
    std::fprintf(stderr, "number mismatch: %s for [", what);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fprintf(stderr, "] (%zu bytes)\n", text.size());
    std::abort();
}

// `bytes` is libFuzzer's own buffer of exactly the text's size, so that a
// read past the end is caught. A number of the grammar whose magnitude is
// beyond double (strtod overflows to infinity or underflows to zero) is
// refused.
void check_double(const char* bytes, const std::string& text)
{
    const double untouched = 12345.678;
    double value = untouched;
    const bool accepted = txt::string_to_double(bytes, bytes + text.size(), value);

    bool expected_accept = double_grammar(text);
    double expected = 0.0;
    if (expected_accept) {
        // The grammar holds no NUL byte, so the text is a C string here.
        char* end = nullptr;
        errno = 0;
        expected = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size())
            mismatch("strtod stops early", text);
        if (errno == ERANGE && (std::isinf(expected) || expected == 0.0))
            expected_accept = false;
    }
    if (accepted != expected_accept)
        mismatch(accepted ? "accepted outside the grammar or the range" : "refused inside the grammar and the range",
                 text);
    if (!accepted) {
        if (std::memcmp(&value, &untouched, sizeof value) != 0)
            mismatch("a refusal changed the value", text);
        return;
    }
    if (std::isnan(expected)) {
        if (!std::isnan(value))
            mismatch("NaN expected", text);
    } else if (std::memcmp(&value, &expected, sizeof value) != 0) {
        mismatch("value differs from strtod", text);
    }
}

// Every prefix of the input as a field of the text that the whole input is:
// the form that may read on to the text's end agrees with the plain one.
void check_double_within(const char* bytes, const std::string& text)
{
    for (std::size_t n = 0; n <= text.size() && n <= 12; ++n) {
        double plain = 1.5, within = 1.5;
        const bool plain_ok = txt::string_to_double(bytes, bytes + n, plain);
        const bool within_ok = txt::string_to_double(bytes, bytes + n, bytes + text.size(), within);
        if (plain_ok != within_ok || std::memcmp(&plain, &within, sizeof plain) != 0)
            mismatch("a field within its text converts otherwise", text.substr(0, n));
    }
}

void check_uint32(const std::string& text)
{
    const std::uint32_t untouched = 77;
    std::uint32_t value = untouched;
    std::uint32_t expected = 0;
    const bool accepted = txt::string_to_uint32(text, value);
    if (accepted != uint32_grammar(text, expected))
        mismatch(accepted ? "uint32 accepted outside the grammar" : "uint32 refused inside the grammar", text);
    if (accepted ? value != expected : value != untouched)
        mismatch("uint32 value", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, size);
    check_double(bytes, text);
    check_double_within(bytes, text);
    check_uint32(text);
    return 0;
}
