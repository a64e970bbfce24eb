/*
 * Checks that a txt::value writes a converted field into the variable it was bound to and reports
 * success as a bool. Each test binds converters to local slots, passes fields through the convert
 * helper, then compares both the result and the slot. Slots must outlive their converters.
 */
#include "text/value.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

bool convert(const txt::value& converter, const std::string& field)
{
    // An empty field arrives as two equal pointers, not as null.
    return converter(field.data(), field.data() + field.size());
}

TEST(value, unbound_fails_and_touches_nothing)
{
    const txt::value converter;
    EXPECT_FALSE(convert(converter, "12"));
    EXPECT_FALSE(convert(converter, "text"));
    EXPECT_FALSE(convert(converter, ""));
}

TEST(value, string_binding_takes_exact_bytes)
{
    std::string slot = "previous";
    const txt::value converter{txt::value::type_holder<std::string>(slot)};
    // The explicit length 3 keeps the bytes after the embedded NUL; without it the string would be
    // just "x".
    const std::string fields[] = {" a b ", "", "\"quoted\"", "12", std::string("x\0y", 3), "\xef\xbb\xbfz", "\t"};
    for (const std::string& field : fields) {
        EXPECT_TRUE(convert(converter, field)) << testing::PrintToString(field);
        EXPECT_EQ(slot, field);
    }
}

TEST(value, number_binding_needs_the_whole_field)
{
    double slot = 7.5;
    const txt::value converter{txt::value::type_holder<double>(slot)};
    EXPECT_TRUE(convert(converter, "12"));
    EXPECT_EQ(slot, 12.0);
    // The slot still holds 12 from the success above, so a rejected "12a" that stored its prefix
    // would go unnoticed here; only the false result exposes it.
    for (const std::string field : {" 12", "12 ", "", "12a", "abc", "1 2"}) {
        EXPECT_FALSE(convert(converter, field)) << '"' << field << '"';
        EXPECT_EQ(slot, 12.0) << '"' << field << '"';
    }
    EXPECT_TRUE(convert(converter, "-0.25"));
    EXPECT_EQ(slot, -0.25);
}

// Each converter writes its own slot, and a copy still writes the slot that
// the original was bound to.
TEST(value, converters_write_only_their_slot)
{
    double number = 1.0;
    std::string text = "t";
    txt::value to_number{txt::value::type_holder<double>(number)};
    const txt::value to_text{txt::value::type_holder<std::string>(text)};
    ASSERT_TRUE(convert(to_text, "5"));
    EXPECT_EQ(number, 1.0);
    EXPECT_EQ(text, "5");
    ASSERT_TRUE(convert(to_number, "6"));
    EXPECT_EQ(text, "5");
    EXPECT_EQ(number, 6.0);

    const txt::value copy = to_number;
    ASSERT_TRUE(convert(copy, "8"));
    EXPECT_EQ(number, 8.0);

    // Assigning an unbound value drops the binding, so "9" fails and number keeps the 8 written
    // through the copy.
    to_number = txt::value();
    EXPECT_FALSE(convert(to_number, "9"));
    EXPECT_EQ(number, 8.0);
}

} // namespace
