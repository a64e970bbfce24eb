// The token grid on texts in memory: hand-written formats, every offset of a
// delimiter, random texts against the plain splitter, rows and their fields.
#include "support/reference_split.hpp"
#include "text/byte_set.hpp"
#include "text/token_grid.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using rows_t = support::rows_type;
using support::line_ends;
using support::reference_split;

txt::token_grid::options make_options(const std::string& column_delimiters,
                                      const std::string& row_delimiters = line_ends)
{
    txt::token_grid::options opts;
    opts.row_delimiters = row_delimiters;
    opts.column_delimiters = column_delimiters;
    return opts;
}

// Every row's fields as strings, checking on the way that each field lies
// inside its row and the row inside the text, that a cursor visits the same
// fields as field(i), and that past the last field is empty at the row's end.
rows_t grid_rows(const txt::token_grid& grid, const std::string& text)
{
    rows_t rows;
    for (std::size_t r = 0; r < grid.row_count(); ++r) {
        const txt::token_grid::row_type row = grid.row(r);
        EXPECT_EQ(row.index(), r);
        EXPECT_LE(row.begin(), row.end());
        EXPECT_GE(row.begin(), text.data());
        EXPECT_LE(row.end(), text.data() + text.size());
        std::vector<std::string> out;
        txt::field_cursor cursor(row);
        txt::field_range f;
        while (cursor.next(f)) {
            EXPECT_LE(f.begin, f.end);
            EXPECT_GE(f.begin, row.begin());
            EXPECT_LE(f.end, row.end());
            out.push_back(f.to_string());
        }
        EXPECT_EQ(cursor.index(), out.size());
        EXPECT_EQ(row.size(), out.size());
        for (std::size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(row.field(i).to_string(), out[i]) << "row " << r << " field " << i;
        const txt::field_range past = row.field_or_empty(out.size());
        EXPECT_EQ(past.begin, row.end());
        EXPECT_EQ(past.end, row.end());
        rows.push_back(out);
    }
    return rows;
}

rows_t tokenise(const std::string& text, const std::string& column_delimiters,
                const std::string& row_delimiters = line_ends)
{
    txt::token_grid grid;
    EXPECT_TRUE(grid.load(text.data(), text.size(), make_options(column_delimiters, row_delimiters)));
    return grid_rows(grid, text);
}

struct grid_case {
    const char* what;
    std::string text;
    std::string column_delimiters;
    rows_t rows;
};

void PrintTo(const grid_case& c, std::ostream* os) { *os << c.what; }

std::string bytes(const char* data, std::size_t size) { return std::string(data, size); }

class token_grid_cases : public ::testing::TestWithParam<grid_case> {};

TEST_P(token_grid_cases, rows_and_fields)
{
    const grid_case& c = GetParam();
    EXPECT_EQ(tokenise(c.text, c.column_delimiters), c.rows) << c.what;
    // The plain splitter agrees on every hand-written case, so the random
    // comparisons below test the same format.
    EXPECT_EQ(reference_split(c.text, c.column_delimiters, line_ends), c.rows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    formats, token_grid_cases,
    ::testing::Values(
        grid_case{"empty text", "", "|", {}},
        grid_case{"line ends only", "\n\r\n\r\r\n", "|", {}},
        grid_case{"LF", "a|b\nc|d\n", "|", {{"a", "b"}, {"c", "d"}}},
        grid_case{"CRLF", "a|b\r\nc|d\r\n", "|", {{"a", "b"}, {"c", "d"}}},
        grid_case{"lone CR", "a|b\rc|d", "|", {{"a", "b"}, {"c", "d"}}},
        grid_case{"LF CR mix", "a\n\rb\r\r\nc\n\n\n", "|", {{"a"}, {"b"}, {"c"}}},
        grid_case{"blank lines before, between, after", "\n\r\n\na|b\n\n\r\nc|d\r\n\r\n\n", "|",
                  {{"a", "b"}, {"c", "d"}}},
        grid_case{"no final line end", "a|b\nc", "|", {{"a", "b"}, {"c"}}},
        grid_case{"single byte", "x", "|", {{"x"}}},
        grid_case{"leading delimiter", "|a\n", "|", {{"", "a"}}},
        grid_case{"trailing delimiter", "a|\n", "|", {{"a", ""}}},
        grid_case{"delimiter on both sides", "|a|", "|", {{"", "a", ""}}},
        grid_case{"trailing delimiter then CRLF", "a|\r\nb", "|", {{"a", ""}, {"b"}}},
        grid_case{"row of two delimiters", "||\n", "|", {{"", ""}}},
        grid_case{"row of one delimiter", "|\n", "|", {{"", ""}}},
        grid_case{"row of many delimiters", "|,|,|", ",|", {{"", ""}}},
        grid_case{"run of delimiters is one separator", "a||b|||c", "|", {{"a", "b", "c"}}},
        grid_case{"leading run", "|||a", "|", {{"", "a"}}},
        grid_case{"trailing run", "a|||\nb", "|", {{"a", ""}, {"b"}}},
        grid_case{"empty delimiter set", "a|b,c d\n e \n", "", {{"a|b,c d"}, {" e "}}},
        grid_case{"quotes do not protect", "\"a|b\"|c", "|", {{"\"a", "b\"", "c"}}},
        grid_case{"blanks kept", " a | b \t|\t", "|", {{" a ", " b \t", "\t"}}},
        grid_case{"comma and semicolon", "a,b;c;,d", ",;", {{"a", "b", "c", "d"}}},
        grid_case{"delimiter given twice", "a||b|c", "||", {{"a", "b", "c"}}},
        grid_case{"delimiter not in set is data", "a,b|c", "|", {{"a,b", "c"}}},
        grid_case{"byte 0xFF as delimiter", "a\xff" "b\xff\xff" "c", "\xff", {{"a", "b", "c"}}},
        grid_case{"byte 0x80 as delimiter, 0x81 data", "\x81\x80\x81", "\x80", {{"\x81", "\x81"}}},
        grid_case{"high byte delimiter with ASCII one", "a\xe9" "b,c", ",\xe9", {{"a", "b", "c"}}},
        grid_case{"NUL bytes are data", bytes("a\0b|\0\n\0", 7), "|", {{bytes("a\0b", 3), bytes("\0", 1)}, {bytes("\0", 1)}}},
        grid_case{"NUL byte as delimiter", bytes("a\0b\0\0c", 6), bytes("\0", 1), {{"a", "b", "c"}}},
        grid_case{"space and tab delimiters", "a \t b\tc", " \t", {{"a", "b", "c"}}},
        grid_case{"row delimiter in the column set ends the row", "a\n|b", "|\n", {{"a"}, {"", "b"}}},
        grid_case{"more fields in a later row", "a|b\n1|2|3|4", "|", {{"a", "b"}, {"1", "2", "3", "4"}}},
        grid_case{"line of spaces is a row", "a\n   \nb", "|", {{"a"}, {"   "}, {"b"}}}),
    [](const ::testing::TestParamInfo<grid_case>& info) { return "case_" + std::to_string(info.index); });

TEST(token_grid, row_delimiter_set_is_an_option)
{
    EXPECT_EQ(tokenise("a|b;c|d", "|", ";"), (rows_t{{"a", "b"}, {"c", "d"}}));
    // No row delimiters and no column delimiters: the whole text is one field.
    EXPECT_EQ(tokenise("a\nb|c", "", ""), (rows_t{{"a\nb|c"}}));
    EXPECT_EQ(tokenise("a\nb|c", "", "\n"), (rows_t{{"a"}, {"b|c"}}));
}

// One delimiter byte at every offset of a text longer than three 64-byte
// blocks, as column and as row delimiter, so that each lane of each block and
// the scalar tail see it.
// A short first row moves the second row's 64-byte windows off the text's
// blocks.
TEST(token_grid, a_delimiter_at_every_offset)
{
    const std::size_t length = 64 * 3 + 17;
    for (const std::string prefix : {"", "ab|c\n"}) {
        for (const char delimiter : {'|', '\n', '\r', '\xfe'}) {
            for (std::size_t p = 0; p < length; ++p) {
                std::string text(length, 'x');
                text[p] = delimiter;
                text = prefix + text;
                ASSERT_EQ(tokenise(text, "|\xfe"), reference_split(text, "|\xfe", line_ends))
                    << "delimiter " << int(static_cast<unsigned char>(delimiter)) << " at " << p << " after "
                    << testing::PrintToString(prefix);
            }
        }
    }
}

// Rows of every length around one and two windows, ending in a run of
// delimiters or not, so that the change back at the row's end falls on
// either side of a window's last bit.
TEST(token_grid, rows_ending_at_a_window_boundary)
{
    for (std::size_t length = 60; length <= 132; ++length) {
        for (std::size_t run = 0; run <= 3 && run < length; ++run) {
            std::string row(length - run, 'v');
            row[length / 2] = '|';
            row += std::string(run, '|');
            for (const std::string& text : {row, row + "\n", "w\n" + row + "\r\n" + row}) {
                ASSERT_EQ(tokenise(text, "|"), reference_split(text, "|", line_ends))
                    << "row of " << length << " bytes ending in " << run << " delimiters";
            }
        }
    }
}

// Two delimiters at every pair of offsets around a block boundary: a run that
// straddles two blocks is still one separator, and a row end in one block
// followed by a field delimiter in the next still opens a row.
TEST(token_grid, delimiter_pairs_across_a_block_boundary)
{
    const std::size_t length = 160;
    for (std::size_t p = 56; p < 64; ++p) {
        for (std::size_t q = 64; q < 72; ++q) {
            for (const char* pair : {"||", "\n|", "|\n", "\r\n"}) {
                std::string text(length, 'y');
                text[p] = pair[0];
                text[q] = pair[1];
                ASSERT_EQ(tokenise(text, "|"), reference_split(text, "|", line_ends))
                    << "pair " << int(pair[0]) << "," << int(pair[1]) << " at " << p << "," << q;
            }
        }
    }
}

// Random texts over small alphabets, of every length up to a few blocks and
// some long ones, compared with the plain splitter. The buffer is exactly the
// text's size, so a read past the end shows under a memory checker.
TEST(token_grid, random_texts_match_the_plain_splitter)
{
    struct alphabet {
        std::string bytes;
        std::string column_delimiters;
    };
    const std::vector<alphabet> alphabets = {
        {"ab|,\n\r", "|"},
        {"ab|,\n\r", "|,"},
        {"ab|,\n\r", ""},
        {"a|||\n", "|"},
        {"a\n\r\r", "|"},
        {std::string("a\0|\xff\n", 5), std::string("\xff\0", 2)},
        {"ab \t;\r\n", " \t;"},
        {"x|\n\n\n\n", "|"},
        {"ab|,;:\n\r", "|,;:"},
    };
    std::mt19937 random(12345);
    for (const alphabet& a : alphabets) {
        std::uniform_int_distribution<std::size_t> pick(0, a.bytes.size() - 1);
        std::uniform_int_distribution<std::size_t> long_length(1000, 5000);
        for (std::size_t n = 0; n <= 200; ++n) {
            const std::size_t length = n <= 180 ? n : long_length(random);
            std::string text(length, '\0');
            for (char& c : text)
                c = a.bytes[pick(random)];
            const std::vector<char> buffer(text.begin(), text.end());
            txt::token_grid grid;
            ASSERT_TRUE(grid.load(buffer.data(), buffer.size(), make_options(a.column_delimiters)));
            rows_t got;
            for (std::size_t r = 0; r < grid.row_count(); ++r) {
                std::vector<std::string> fields;
                const txt::token_grid::row_type row = grid.row(r);
                for (std::size_t i = 0; i < row.size(); ++i)
                    fields.push_back(row.field(i).to_string());
                got.push_back(fields);
            }
            ASSERT_EQ(got, reference_split(text, a.column_delimiters, line_ends))
                << "alphabet " << testing::PrintToString(a.bytes) << " delimiters "
                << testing::PrintToString(a.column_delimiters) << " text " << testing::PrintToString(text);
        }
    }
}

// The scanner classifies a block by vector compares while each delimiter set
// is small enough, and byte by byte otherwise. Every size of column set from
// 0 to 20, and row sets of 1 to 20 bytes, with texts that use all of them.
TEST(token_grid, every_number_of_delimiter_bytes)
{
    const std::string column_pool = "|\xff,\x80;:\x9f!#\xa0$%&*+-/<=>?@^~";
    const std::string row_pool = "\n\r\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15";
    struct sets {
        std::size_t columns;
        std::size_t rows;
    };
    std::vector<sets> cases;
    for (std::size_t c = 0; c <= 20; ++c)
        for (std::size_t r : {1u, 2u})
            cases.push_back({c, r});
    for (std::size_t r = 3; r <= 20; ++r)
        for (std::size_t c : {1u, 16u, 17u})
            cases.push_back({c, r});

    std::mt19937 random(777);
    for (const sets& set : cases) {
        const std::string columns = column_pool.substr(0, set.columns);
        const std::string rows = row_pool.substr(0, set.rows);
        const std::string alphabet = "abc" + columns + rows;
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        for (std::size_t length : {1u, 63u, 64u, 65u, 129u, 3000u}) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                std::string text(length, 'a');
                for (char& c : text)
                    c = alphabet[pick(random)];
                ASSERT_EQ(tokenise(text, columns, rows), reference_split(text, columns, rows))
                    << set.columns << " column and " << set.rows << " row delimiters, text "
                    << testing::PrintToString(text);
            }
        }
    }
}

TEST(token_grid, long_rows_and_fields)
{
    std::string text;
    for (int r = 0; r < 1000; ++r) {
        for (int f = 0; f < 7; ++f)
            text += std::string(static_cast<std::size_t>(r % 70), static_cast<char>('a' + f)) + (f % 3 ? "|" : "||");
        text += r % 5 ? "\n" : "\r\n\r\n";
    }
    EXPECT_EQ(tokenise(text, "|"), reference_split(text, "|", line_ends));
}

// seek() to random increasing fields, some past the row's end, with next()
// between them, against the plain splitter's fields.
TEST(field_cursor, seek_and_next_in_one_pass)
{
    std::mt19937 random(99);
    const std::string alphabet = "ab|;\n";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> step(0, 3);
    for (int repeat = 0; repeat < 300; ++repeat) {
        std::string text(std::uniform_int_distribution<std::size_t>(1, 400)(random), 'a');
        for (char& c : text)
            c = alphabet[pick(random)];
        txt::token_grid grid;
        ASSERT_TRUE(grid.load(text.data(), text.size(), make_options("|;")));
        const rows_t expected = reference_split(text, "|;", line_ends);
        ASSERT_EQ(grid.row_count(), expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            const txt::token_grid::row_type row = grid.row(r);
            const std::vector<std::string>& fields = expected[r];
            txt::field_cursor cursor(row);
            std::size_t i = step(random);
            while (i < fields.size() + 3) {
                const txt::field_range f = cursor.seek(i);
                if (i < fields.size()) {
                    ASSERT_EQ(f.to_string(), fields[i]) << testing::PrintToString(text) << " row " << r << " field " << i;
                } else {
                    ASSERT_EQ(f.begin, row.end());
                    ASSERT_EQ(f.end, row.end());
                }
                ASSERT_EQ(cursor.index(), i + 1);
                txt::field_range n;
                if (step(random) == 0) {
                    ASSERT_EQ(cursor.next(n), i + 1 < fields.size());
                    if (i + 1 < fields.size())
                        ASSERT_EQ(n.to_string(), fields[i + 1]);
                    ++i;
                }
                i += 1 + step(random);
            }
        }
    }
}

// joined_by against its meaning: the row's fields, as the plain splitter
// has them, are `count` in number and joined by the separator give the
// row's bytes; joined, the same for the column delimiters themselves. Random
// rows of delimiter runs, long fields and windows.
TEST(token_grid_row, joined_by_means_the_fields_joined_give_the_row)
{
    std::mt19937 random(7);
    const std::string alphabet = "ab|;|||\n";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    const txt::byte_set bar("|", {});
    const txt::byte_set semicolon(";", {});
    for (int repeat = 0; repeat < 400; ++repeat) {
        std::string text(std::uniform_int_distribution<std::size_t>(1, 300)(random), 'a');
        for (char& c : text)
            c = alphabet[pick(random)];
        // Now and then long runs of field bytes, so that rows span windows.
        if (repeat % 3 == 0)
            text.insert(text.size() / 2, std::string(100 + repeat % 70, 'q'));
        txt::token_grid grid;
        ASSERT_TRUE(grid.load(text.data(), text.size(), make_options("|;")));
        const rows_t rows = reference_split(text, "|;", line_ends);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const txt::token_grid::row_type row = grid.row(r);
            const std::string bytes(row.begin(), row.end());
            for (const auto& [separator, set] : {std::make_pair('|', &bar), std::make_pair(';', &semicolon)}) {
                std::string joined;
                for (std::size_t f = 0; f < rows[r].size(); ++f)
                    joined += (f ? std::string(1, separator) : "") + rows[r][f];
                for (const std::size_t count : {rows[r].size() - 1, rows[r].size(), rows[r].size() + 1})
                    ASSERT_EQ(row.joined_by(*set, count), count == rows[r].size() && joined == bytes)
                        << testing::PrintToString(bytes) << " joined by " << separator << " in " << count;
            }
        }
        txt::token_grid bar_grid;
        ASSERT_TRUE(bar_grid.load(text.data(), text.size(), make_options("|")));
        const rows_t bar_rows = reference_split(text, "|", line_ends);
        for (std::size_t r = 0; r < bar_rows.size(); ++r) {
            const txt::token_grid::row_type row = bar_grid.row(r);
            std::string joined;
            for (std::size_t f = 0; f < bar_rows[r].size(); ++f)
                joined += (f ? "|" : "") + bar_rows[r][f];
            for (const std::size_t count : {bar_rows[r].size() - 1, bar_rows[r].size(), bar_rows[r].size() + 1})
                ASSERT_EQ(row.joined(count), count == bar_rows[r].size() && joined == std::string(row.begin(), row.end()))
                    << testing::PrintToString(std::string(row.begin(), row.end())) << " in " << count;
        }
    }
}

// A mapped file may change under the grid after the load. Whatever the bytes
// then are, every row and field stays inside the text.

TEST(token_grid, bytes_changed_after_the_load_stay_inside_the_text)
{
    std::string base;
    for (int r = 0; r < 40; ++r)
        base += std::string(static_cast<std::size_t>(r * 7 % 90), 'x') + "|y|" + std::string(r % 3, '|') + "\r\n";
    base += "last|row";
    const std::vector<char> fillers = {'\n', '|', 'x', '\0'};
    for (const char filler : fillers) {
        std::vector<char> buffer(base.begin(), base.end());
        txt::token_grid grid;
        ASSERT_TRUE(grid.load(buffer.data(), buffer.size(), make_options("|")));
        const std::size_t rows = grid.row_count();
        std::fill(buffer.begin(), buffer.end(), filler);
        const char* begin = buffer.data();
        const char* end = begin + buffer.size();
        ASSERT_EQ(grid.row_count(), rows);
        for (std::size_t r = 0; r < rows; ++r) {
            const txt::token_grid::row_type row = grid.row(r);
            ASSERT_TRUE(row.begin() >= begin && row.begin() <= row.end() && row.end() <= end) << r;
            txt::field_cursor cursor(row);
            txt::field_range f;
            while (cursor.next(f))
                ASSERT_TRUE(f.begin >= row.begin() && f.begin <= f.end && f.end <= row.end()) << r;
            const txt::field_range past = row.field_or_empty(cursor.index() + 2);
            ASSERT_TRUE(past.begin == row.end() && past.end == row.end());
        }
    }
}

TEST(token_grid_row, default_row_has_no_fields)
{
    const txt::token_grid::row_type row;
    EXPECT_EQ(row.index(), static_cast<std::size_t>(-1));
    EXPECT_EQ(row.size(), 0u);
    const txt::field_range f = row.field_or_empty(0);
    EXPECT_EQ(f.begin, f.end);
}

TEST(token_grid_row, field_past_the_end_is_empty_at_the_row_end)
{
    struct past_end_case {
        std::string text;
        std::size_t row;
        std::size_t row_end; // offset one past the row's last field byte
    };
    const std::vector<past_end_case> cases = {
        {"a|b\n", 0, 3},
        {"a|b|\nc", 0, 4},
        {"a|b\r\ncc|d|e", 1, 11},
        {"||\n", 0, 2},
        {"xyz", 0, 3},
    };
    for (const past_end_case& c : cases) {
        txt::token_grid grid;
        ASSERT_TRUE(grid.load(c.text.data(), c.text.size(), make_options("|")));
        const txt::token_grid::row_type row = grid.row(c.row);
        for (std::size_t i = row.size(); i < row.size() + 3; ++i) {
            const txt::field_range f = row.field_or_empty(i);
            EXPECT_EQ(f.begin, c.text.data() + c.row_end) << testing::PrintToString(c.text) << " field " << i;
            EXPECT_EQ(f.end, f.begin);
        }
        const txt::field_range inside = row.field_or_empty(row.size() - 1);
        EXPECT_EQ(inside.begin, row.field(row.size() - 1).begin);
        EXPECT_EQ(inside.end, row.field(row.size() - 1).end);
    }
}

TEST(token_grid, reload_and_clear_leave_no_old_rows)
{
    const std::string first = "a|b\nc|d\ne|f\n";
    const std::string second = "x,y,z";
    txt::token_grid grid;
    ASSERT_TRUE(grid.load(first.data(), first.size(), make_options("|")));
    ASSERT_EQ(grid.row_count(), 3u);
    ASSERT_TRUE(grid.load(second.data(), second.size(), make_options(",")));
    EXPECT_EQ(grid_rows(grid, second), (rows_t{{"x", "y", "z"}}));

    // The delimiters of the new load replace the old ones: '|' is data now.
    const std::string third = "p|q,r";
    ASSERT_TRUE(grid.load(third.data(), third.size(), make_options(",")));
    EXPECT_EQ(grid_rows(grid, third), (rows_t{{"p|q", "r"}}));

    grid.clear();
    EXPECT_EQ(grid.row_count(), 0u);

    const std::string empty;
    ASSERT_TRUE(grid.load(empty.data(), empty.size(), make_options(",")));
    EXPECT_EQ(grid.row_count(), 0u);
}

TEST(token_grid, borrowed_buffer_is_tokenised_in_place)
{
    const std::string text = "ab|cd\nef";
    txt::token_grid grid;
    ASSERT_TRUE(grid.load(text.data(), text.size(), make_options("|")));
    EXPECT_EQ(grid.row(0).field(1).begin, text.data() + 3);
    EXPECT_EQ(grid.row(1).field(0).begin, text.data() + 6);
}

} // namespace
