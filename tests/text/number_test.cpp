/*
 * Checks the conversion of text to double and to 32-bit unsigned integers: which spellings are
 * accepted, that the output is written only on success, and that doubles are rounded exactly as
 * strtod rounds them. Outputs start from a marker value, so an unwanted write shows, and most
 * doubles are compared by their bits. Fixed lists cover spellings and rounding edges, while seeded
 * random fields compare the converter with strtod and its two forms with each other.
 */
#include "text/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Exact in binary and not the result of any listed case, so finding these same bits after a failed
// call shows that nothing was written.
constexpr double untouched = -4242.25;

// The range runs to size() and not to the first zero byte, so a "1" followed by a zero byte is
// passed whole.
bool to_double(const std::string& text, double& value)
{
    return txt::string_to_double(text.data(), text.data() + text.size(), value);
}

// Tells -0.0 from 0.0, which == does not; the text "-0" must give the former.
bool same_double(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(string_to_double, accepted_forms)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct accepted_case {
        std::string text;
        double expected;
    };
    const accepted_case cases[] = {
        {"12", 12.0},       {"-12", -12.0},         {"+12", 12.0},      {"1.", 1.0},
        {".5", 0.5},        {"1e5", 1e5},           {"1E-5", 1e-5},     {"+.5e+3", 500.0},
        {"0", 0.0},         {"007", 7.0},           {"-0", -0.0},       {"1.25e2", 125.0},
        {"inf", inf},       {"-INF", -inf},         {"+inf", inf},      {"infinity", inf},
        {"INFINITY", inf},  {"-infinity", -inf},
    };
    for (const accepted_case& c : cases) {
        double value = untouched;
        EXPECT_TRUE(to_double(c.text, value)) << c.text;
        EXPECT_TRUE(same_double(value, c.expected)) << c.text << " gave " << value;
    }

    // A NaN can have many bit patterns, so only its kind and its sign are checked. The sign is set
    // by '-' and stays clear for '+' or no sign.
    for (const std::string text : {"nan", "NAN", "-nan", "+NAN"}) {
        double value = untouched;
        EXPECT_TRUE(to_double(text, value)) << text;
        EXPECT_TRUE(std::isnan(value)) << text;
        EXPECT_EQ(std::signbit(value), text[0] == '-') << text;
    }
}

TEST(string_to_double, rejected_forms_leave_the_value)
{
    // The words are accepted in all lower or all upper case only, so "Inf" and "iNf" fail where
    // "inf" and "-INF" pass. A number that is too large, such as "1e400", is a failure and not
    // infinity, and a good prefix such as the 12 of "12a" does not count.
    const std::string cases[] = {
        "",     "+",      "-",     ".",      " 12",    "12 ",  "12a",  "12f",    "0x10",
        "Inf",  "nan(1)", "1e",    "1e+",    "--1",    "+-1",  "1e400", "1..2",  "-1e400",
        "e5",   "+.",     ".e1",   "1,5",    "\t1",    "1\n",  "iNf",  "Infinity", "nAn",
        "infinit", "in",  "+ 1",    "1e5.5",  "1 2",  std::string("1\0", 2), "0b1",
        "1_000", "１",
    };
    for (const std::string& text : cases) {
        double value = untouched;
        EXPECT_FALSE(to_double(text, value)) << testing::PrintToString(text);
        EXPECT_TRUE(same_double(value, untouched)) << testing::PrintToString(text) << " gave " << value;
    }
}

// Only the given range is read: a number followed by more bytes in the same
// buffer converts when the range stops before them.
TEST(string_to_double, reads_only_the_range)
{
    const std::string text = "12.5|x";
    double value = untouched;
    EXPECT_TRUE(txt::string_to_double(text.data(), text.data() + 4, value));
    EXPECT_EQ(value, 12.5);
    EXPECT_TRUE(txt::string_to_double(text.data(), text.data() + 2, value));
    EXPECT_EQ(value, 12.0);
    // Five bytes take in the '|', so the call fails and value keeps the 12.0 of the call before.
    EXPECT_FALSE(txt::string_to_double(text.data(), text.data() + 5, value));
    EXPECT_EQ(value, 12.0);
}

// Inputs near halfway points, at the edges of the range and with long digit
// strings, where a naive conversion is off by one unit in the last place.
TEST(string_to_double, correctly_rounded_like_strtod)
{
    // 9007199254740993 is 2^53 + 1, halfway between the doubles ending in 992 and 994, and goes to
    // the one with the even significand, 992; 9007199254740995 goes up to 996 by the same rule.
    // The three long decimals beginning 1.000 are 1 + 2^-53 and its neighbours one last digit
    // below and above: the halfway value and the lower one give 1, the upper one the next double.
    const char* cases[] = {
        "0.1",
        "9007199254740993",
        "9007199254740995",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "7.038531e-26",
        "8.9255e-18",
        "3.0540316173365e-15",
        "0.500000000000000166533453693773481063544750213623046875",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126",
        "123456789012345678901234567890e-10",
        "2.4703282292062328e-324",
        "179769313486231580793728971405301e276",
        "9007199254740992",
        "900719925474099.3",
        "0.9007199254740991",
        "1234567890123456789",
        "9999999999999999999",
        "0.0000000000000000001",
        "123.456",
        "2.675",
        "0.3",
    };
    for (const char* text : cases) {
        double value = untouched;
        ASSERT_TRUE(to_double(text, value)) << text;
        EXPECT_TRUE(same_double(value, std::strtod(text, nullptr))) << text << " gave " << value;
    }
}

// Random plain decimals of 1 to 24 digits with the point anywhere, with and
// without an exponent, bit for bit against strtod: short fields take a
// different path than long ones.
TEST(string_to_double, random_decimals_like_strtod)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> digit_count(1, 24);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int n = 0; n < 200000; ++n) {
        std::string text(static_cast<std::size_t>(digit_count(random)), '0');
        for (char& c : text)
            c = static_cast<char>('0' + digit(random));
        // The upper bound is size() itself, so the point may also come after the last digit, as in
        // "12.".
        std::uniform_int_distribution<std::size_t> point(0, text.size());
        text.insert(point(random), ".");
        // At most 24 digits with an exponent from -30 to 30 stay far inside the range of a double,
        // so each text must convert.
        if (n % 4 == 0)
            text += "e" + std::to_string(exponent(random));
        if (n % 3 == 0)
            text.insert(0, "-");
        double value = untouched;
        ASSERT_TRUE(to_double(text, value)) << text;
        ASSERT_TRUE(same_double(value, std::strtod(text.c_str(), nullptr))) << text << " gave " << value;
    }
}

// The form for a field inside a readable text gives what the plain form
// gives, for every field of up to ten bytes drawn from digits, points,
// signs and other bytes, whatever the bytes after the field are; and it
// reads no byte past the readable end (the sanitizers would tell).
TEST(string_to_double, within_a_text_as_on_its_own)
{
    const std::string alphabet = "0123456789..+-e5x|";
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int repeat = 0; repeat < 200000; ++repeat) {
        std::string field(random() % 11, '0');
        for (char& c : field)
            c = alphabet[pick(random)];
        std::string text = field;
        const std::size_t tail = random() % 10;
        for (std::size_t i = 0; i < tail; ++i)
            text += alphabet[pick(random)];
        const char* begin = text.data();
        const char* end = begin + field.size();
        double plain = untouched, within = untouched;
        const bool plain_ok = txt::string_to_double(begin, end, plain);
        // The added argument is the end of the readable text. With a tail of 0 it equals end, so
        // the field lies right against the limit; otherwise up to nine bytes follow that must not
        // change the result.
        const bool within_ok = txt::string_to_double(begin, end, begin + text.size(), within);
        ASSERT_EQ(within_ok, plain_ok) << field << " before " << text.substr(field.size());
        // After a failure both still hold untouched, so this also checks that neither form wrote.
        ASSERT_TRUE(same_double(within, plain)) << field << ": " << within << " and " << plain;
    }
    // Plain decimals of eight bytes and fewer, each way.
    const std::string cases[] = {"0", "7", "12345678", "1234.567", ".1234567", "1234567.", "99999999", "0.000001",
                                 "-0", "-0.5", "+1.25", "5.", ".5", "00000.01"};
    for (const std::string& c : cases) {
        // A digit follows the delimiter, so reading on past the field could change the number.
        const std::string text = c + "|8";
        double plain = untouched, within = untouched;
        ASSERT_TRUE(txt::string_to_double(text.data(), text.data() + c.size(), plain)) << c;
        ASSERT_TRUE(txt::string_to_double(text.data(), text.data() + c.size(), text.data() + text.size(), within))
            << c;
        EXPECT_TRUE(same_double(within, plain)) << c;
        EXPECT_TRUE(same_double(within, std::strtod(c.c_str(), nullptr))) << c;
    }
}

TEST(string_to_uint32, accepted_and_rejected)
{
    struct uint_case {
        std::string text;
        bool ok;
        std::uint32_t expected;
    };
    // 4294967295 is 2^32 - 1, the largest value that fits; leading zeros do not count towards the
    // limit, and 4294967296 fails. 18446744073709551616 is 2^64, which would wrap to 0 in a 64-bit
    // sum and look like a good result. "-0" fails although it is zero, as no minus sign is
    // accepted.
    const uint_case cases[] = {
        {"0", true, 0},
        {"000", true, 0},
        {"+7", true, 7},
        {"42", true, 42},
        {"4294967295", true, 4294967295u},
        {"0004294967295", true, 4294967295u},
        {"", false, 0},
        {"+", false, 0},
        {"-1", false, 0},
        {"-0", false, 0},
        {"++1", false, 0},
        {"+-1", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"4294967296", false, 0},
        {"18446744073709551616", false, 0},
        {"12a", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"0x1", false, 0},
        {std::string("1\0", 2), false, 0},
    };
    for (const uint_case& c : cases) {
        std::uint32_t value = 31337;
        EXPECT_EQ(txt::string_to_uint32(c.text, value), c.ok) << testing::PrintToString(c.text);
        EXPECT_EQ(value, c.ok ? c.expected : 31337u) << testing::PrintToString(c.text);
    }
}

} // namespace
