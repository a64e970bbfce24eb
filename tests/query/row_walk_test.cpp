// The walk over built columns against a walk that converts every row afresh,
// as each query once did: random tables with bad fields and short rows,
// random queries run in random orders and repeated, so that columns are
// built in every order and combination and read again.
#include "engine/tabsift.hpp"
#include "query/row_walk.hpp"
#include "support/gtest-extra.h"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The plain walk: each data row's active columns converted from its fields
// in column order, the filter evaluated, the row counted or its selected
// fields printed; the first field that does not convert, or an evaluation
// that throws, ends it.
std::uint64_t converting_walk(tabsift& engine, const std::vector<bool>& selection, bool count_mode,
                              std::string& out)
{
    std::uint64_t matches = 0;
    for (std::size_t g = 1; g < engine.grid.row_count(); ++g) {
        const txt::token_grid::row_type row = engine.grid.row(g);
        for (std::size_t i = 0; i < engine.column_list.size(); ++i) {
            const tabsift::column_properties& c = engine.column_list[i];
            const txt::field_range field = row.field_or_empty(i);
            if (c.active && !c.converter(field.begin, field.end)) {
                out += "Error: Failed to process element at row/col[" + std::to_string(g) + "," +
                       std::to_string(i) + "]  value:" + field.to_string() + "\n";
                return matches;
            }
        }
        double value;
        try {
            value = engine.expression.value();
        } catch (const std::exception& e) {
            out += "Error: Failed to evaluate filter at row[" + std::to_string(g) + "]: " + e.what() + "\n";
            return matches;
        }
        if (value != 1.0)
            continue;
        ++matches;
        if (count_mode)
            continue;
        std::string line;
        bool first = true;
        for (std::size_t i = 0; i < selection.size(); ++i) {
            if (!selection[i])
                continue;
            if (!first)
                line += engine.output_delimiter;
            line += row.field_or_empty(i).to_string();
            first = false;
        }
        out += line + "\n";
    }
    return matches;
}

std::uint64_t built_walk(tabsift& engine, const std::vector<bool>& selection, bool count_mode, std::string& out)
{
    const support::cout_capture capture;
    const std::uint64_t matches =
        walk_rows(engine, [&](std::size_t i) { return i < selection.size() && selection[i]; }, count_mode);
    out = capture.text();
    return matches;
}

// Columns: a, b, c numbers; s, t strings; an untyped one between them.
std::string random_table(std::mt19937& random, std::size_t rows, const std::vector<std::size_t>& bad_rows)
{
    const std::vector<std::string> numbers = {"0", "1", "2.5", "-3", "10", "7e1", "0.125", "42", "inf"};
    const std::vector<std::string> strings = {"x", "yy", "", "x y", "zz", "Paris", "paris", "y"};
    std::string text = "a_n|s_s|b_n|note|t_s|c_n\n";
    for (std::size_t g = 1; g <= rows; ++g) {
        std::vector<std::string> fields = {numbers[random() % numbers.size()], strings[random() % strings.size()],
                                           numbers[random() % numbers.size()], "n" + std::to_string(g),
                                           strings[random() % strings.size()], numbers[random() % numbers.size()]};
        // A bad number in a, in c, or in both.
        for (const std::size_t bad : bad_rows) {
            if (bad != g)
                continue;
            const unsigned which = random() % 3;
            if (which != 1)
                fields[0] = random() % 2 ? "" : "1x";
            if (which != 0)
                fields[5] = "five";
        }
        // Now and then a short row, whose missing fields read as empty.
        if (random() % 17 == 0)
            fields.resize(random() % fields.size() + 1);
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i)
            line += (i ? "|" : "") + fields[i];
        text += line + "\n";
    }
    return text;
}

struct query {
    std::string filter;
    std::vector<bool> selection; // columns a s b note t c
    bool count_mode;
};

const std::vector<query> queries = {
    {"a > 1", {}, true},
    {"a + b > c", {true, false, true, false, false, true}, false},
    {"s == 'x' or t like 'y*'", {false, true, false, false, true, false}, false},
    {"s == 'x' and c < 5", {true, true, true, true, true, true}, false},
    {"t[] > 1 and b > 0", {}, true},
    {"a := a * 2; a > 4", {true, false, false, false, false, false}, false},
    {"s := s + 'z'; s == 'xz'", {true, true, false, false, false, false}, false},
    {"var x := a; x > 2 and c > 2", {}, true},
    {"1", {false, false, false, true, false, false}, false},
    {"b", {true, true, true, true, true, true}, false},
    {"'x' in s and a < 10", {}, true},
    {"s[0:0] == 'x'", {}, true},
    {"c == 42 or s == 'Paris'", {false, true, false, false, false, true}, false},
};

TEST(row_walk, built_columns_walk_as_converting_every_row_does)
{
    support::scratch_directory dir;
    std::mt19937 random(2024);
    for (int round = 0; round < 12; ++round) {
        const std::size_t rows = 1 + random() % 300;
        // Bad fields at the first, a middle and the last row, or none.
        std::vector<std::size_t> bad_rows;
        switch (round % 4) {
        case 0: bad_rows = {1}; break;
        case 1: bad_rows = {rows / 2 + 1}; break;
        case 2: bad_rows = {rows}; break;
        default: break;
        }
        const std::string text = random_table(random, rows, bad_rows);
        SCOPED_TRACE(text);
        tabsift engine;
        engine.input_delimiter = "|";
        ASSERT_TRUE(engine.load(dir.write("t.txt", text)));

        for (int step = 0; step < 30; ++step) {
            const query& q = queries[random() % queries.size()];
            SCOPED_TRACE(q.filter);
            std::vector<bool> selection = q.selection;
            if (selection.empty())
                selection.assign(engine.column_list.size(), true);
            ASSERT_TRUE(engine.add_filter(q.filter)) << engine.last_error;
            std::string expected, got;
            const std::uint64_t expected_count = converting_walk(engine, selection, q.count_mode, expected);
            const std::uint64_t got_count = built_walk(engine, selection, q.count_mode, got);
            ASSERT_EQ(got, expected);
            ASSERT_EQ(got_count, expected_count);
        }
    }
}

// A load drops what earlier queries built: a file with the same column names
// but other values, or the same file split at other delimiters, is read
// afresh, and so is the row count of a load that failed.
TEST(row_walk, nothing_built_survives_a_load)
{
    support::scratch_directory dir;
    const std::string first = dir.write("first.txt", "a_n|s_s\n1|x\n2|y\n3|x\n");
    const std::string second = dir.write("second.txt", "a_n|s_s\n30|y\n40|x\n");
    const std::string semicolons = dir.write("semi.txt", "a_n;s_s\n5;q\n6;r\n");
    const std::string header_only = dir.write("header.txt", "a_n|s_s\n");
    const std::string bad_number = dir.write("bad.txt", "a_n|s_s\n7|x\nseven|y\n");

    tabsift engine;
    engine.input_delimiter = "|";
    const auto count = [&](const std::string& filter) {
        EXPECT_TRUE(engine.add_filter(filter)) << engine.last_error;
        std::string out;
        const std::uint64_t n = built_walk(engine, {}, true, out);
        return std::to_string(n) + (out.empty() ? "" : " " + out);
    };

    ASSERT_TRUE(engine.load(first));
    EXPECT_EQ(count("a > 1 and s == 'x'"), "1");
    ASSERT_TRUE(engine.load(second));
    EXPECT_EQ(count("a > 1 and s == 'x'"), "1");
    EXPECT_EQ(count("a == 40"), "1");
    EXPECT_EQ(count("a == 3"), "0");
    ASSERT_FALSE(engine.load(header_only));
    EXPECT_EQ(count("a > 0"), "0");
    ASSERT_TRUE(engine.load(bad_number));
    EXPECT_EQ(count("a > 0"), "1 Error: Failed to process element at row/col[2,0]  value:seven\n");
    ASSERT_TRUE(engine.load(first));
    EXPECT_EQ(count("a > 0"), "3");

    // The same file at other delimiters: one column of whole lines, then two.
    engine.input_delimiter = "|";
    ASSERT_TRUE(engine.load(semicolons));
    EXPECT_EQ(engine.column_list.size(), 1u);
    engine.input_delimiter = ";";
    EXPECT_EQ(count("1"), "2");
    ASSERT_TRUE(engine.load(semicolons));
    EXPECT_EQ(count("a == 6 and s == 'r'"), "1");
}

} // namespace
