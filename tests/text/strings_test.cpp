/*
 * Checks the text helpers for splitting at delimiters, dropping empty strings, trimming, and
 * comparing without regard to ASCII case. Most tests walk a table of inputs and expected results,
 * and a failed row prints its input so that it can be found. The split, removal and trim helpers
 * change the caller's object in place, so each table row works on fresh copies. The case helpers
 * only return values, and are checked on bytes above 0x7F and on embedded NULs as well as on
 * letters.
 */
#include "text/strings.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using pieces_t = std::deque<std::string>;

TEST(split, runs_count_as_one_and_ends_give_empty_pieces)
{
    struct split_case {
        // A set of single bytes, not a sequence: with ", " the text "a, b  c" breaks at a comma, a
        // space or any mixed run of them.
        std::string delimiters;
        std::string text;
        // Pieces past the limit are dropped, not joined to the last one: "a||b||c" with 1 gives
        // just "a". An empty leading piece uses up one place, so "|a|b" with 2 gives "" and "a".
        std::size_t max_pieces;
        pieces_t pieces;
    };
    // The largest size_t, which no row's piece count reaches, so it acts as no limit.
    const std::size_t all = static_cast<std::size_t>(-1);
    const split_case cases[] = {
        {"|", "a|b", all, {"a", "b"}},
        {"|", "a||b|||c", all, {"a", "b", "c"}},
        {"|", "|a", all, {"", "a"}},
        {"|", "|||a", all, {"", "a"}},
        {"|", "a|", all, {"a", ""}},
        {"|", "a|||", all, {"a", ""}},
        {"|", "|a|", all, {"", "a", ""}},
        {"|", "||", all, {"", ""}},
        {"|", "abc", all, {"abc"}},
        {", ", "select a, b  c", all, {"select", "a", "b", "c"}},
        {"|", " select x | a > 1 ", all, {" select x ", " a > 1 "}},
        {"|", "a|b|c", 2, {"a", "b"}},
        {"|", "a||b||c", 1, {"a"}},
        {"|", "|a|b", 2, {"", "a"}},
        {"|", "a|b", 0, {}},
        {"|", "a|b", 5, {"a", "b"}},
        {"", "a|b", all, {"a|b"}},
    };
    for (const split_case& c : cases) {
        // Must start empty for each row, since split adds to the container without clearing it.
        pieces_t pieces;
        txt::split(c.delimiters, c.text, pieces, c.max_pieces);
        EXPECT_EQ(pieces, c.pieces) << '"' << c.text << "\" at \"" << c.delimiters << "\" max " << c.max_pieces;
    }
}

TEST(split, appends_to_what_is_there)
{
    pieces_t pieces{"old"};
    txt::split("|", "a|b", pieces);
    EXPECT_EQ(pieces, (pieces_t{"old", "a", "b"}));
}

TEST(remove_empty_strings, keeps_the_others_in_order)
{
    // The lone space has length one, so it is not empty and must survive.
    pieces_t pieces{"", "a", "", "", " ", "b", ""};
    txt::remove_empty_strings(pieces);
    EXPECT_EQ(pieces, (pieces_t{"a", " ", "b"}));

    pieces_t empties{"", ""};
    txt::remove_empty_strings(empties);
    EXPECT_TRUE(empties.empty());
}

TEST(trim, leading_trailing_and_both)
{
    struct trim_case {
        // Bytes to strip in any order: with "ab", "abxba" loses "ab" in front and "ba" behind,
        // leaving "x". An empty set strips nothing.
        std::string set;
        std::string text;
        std::string leading;
        std::string trailing;
        std::string both;
    };
    const trim_case cases[] = {
        {" \t", " \t a b \t ", "a b \t ", " \t a b", "a b"},
        {" \t\r\n", "\r\n x\n", "x\n", "\r\n x", "x"},
        {" ", "   ", "", "", ""},
        {" ", "", "", "", ""},
        {" ", "abc", "abc", "abc", "abc"},
        {"", "  a  ", "  a  ", "  a  ", "  a  "},
        {"ab", "abxba", "xba", "abx", "x"},
    };
    for (const trim_case& c : cases) {
        std::string leading = c.text, trailing = c.text, both = c.text;
        txt::remove_leading(c.set, leading);
        txt::remove_trailing(c.set, trailing);
        txt::remove_leading_trailing(c.set, both);
        EXPECT_EQ(leading, c.leading) << testing::PrintToString(c.text);
        EXPECT_EQ(trailing, c.trailing) << testing::PrintToString(c.text);
        EXPECT_EQ(both, c.both) << testing::PrintToString(c.text);
    }
}

// Only a to z fold. Pairs that differ only in bit 0x20 outside the letters
// ('[' and '{', '@' and '`', Latin-1 e-acute in both cases) stay different.
TEST(case_folding, only_ascii_letters_fold)
{
    // The counter is an int because a char cannot hold 256, so the loop could not end.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Lower and upper case ASCII letters lie 32 apart: 'a' is 97 and becomes 65, 'A'.
        const char expected = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : c;
        EXPECT_EQ(txt::to_upper(c), expected) << b;
    }

    struct equal_case {
        std::string a;
        std::string b;
        bool equal;
    };
    // The explicit length 2 keeps the NUL in the string; without it "a\0" would shrink to "a" and
    // wrongly equal "A".
    const equal_case cases[] = {
        {"select", "SELECT", true},
        {"SeLeCt", "sElEcT", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"abc", "abd", false},
        {"[", "{", false},
        {"@", "`", false},
        {"^", "~", false},
        {"\xe9", "\xc9", false},
        {"caf\xe9", "CAF\xe9", true},
        {"caf\xe9", "CAF\xc9", false},
        {std::string("a\0", 2), std::string("A\0", 2), true},
        {std::string("a\0", 2), "A", false},
    };
    for (const equal_case& c : cases) {
        EXPECT_EQ(txt::iequals(c.a, c.b), c.equal) << testing::PrintToString(c.a) << " " << testing::PrintToString(c.b);
        // Swapped arguments must give the same answer, which also tries the longer string on
        // either side.
        EXPECT_EQ(txt::iequals(c.b, c.a), c.equal) << testing::PrintToString(c.a) << " " << testing::PrintToString(c.b);
    }
    EXPECT_TRUE(txt::imatch_char('q', 'Q'));
    EXPECT_FALSE(txt::imatch_char('[', '{'));
}

TEST(case_folding, istarts_with)
{
    struct starts_case {
        std::string text;
        std::string word;
        bool starts;
    };
    // An empty word starts every text, even an empty one, while a text shorter than the word never
    // matches.
    const starts_case cases[] = {
        {"SELECT a", "select", true},
        {"select", "select", true},
        {"sel", "select", false},
        {"xselect", "select", false},
        {"load x", "", true},
        {"", "", true},
        {"", "a", false},
        {"\xe9xec 1", "\xc9XEC", false},
        {"\xe9XEC 1", "\xe9xec", true},
        {"{xec", "[XEC", false},
    };
    for (const starts_case& c : cases)
        EXPECT_EQ(txt::istarts_with(c.text, c.word), c.starts)
            << testing::PrintToString(c.text) << " " << testing::PrintToString(c.word);
}

} // namespace
