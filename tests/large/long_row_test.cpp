// A row of more than 4 GiB in the text layer: it loads, and its fields are
// found and built into columns although they lie past what 32 bits place
// within the row. Opt-in (ctest -L large): it scans 4 GiB four times, which
// takes seconds, and half a minute under the sanitizers.
#include "text/columns.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <sys/mman.h>

namespace {

using txt::column_kind;

// A row of more than 4 GiB: its field ends and beginnings lie past what 32
// bits can place within the row. The bytes are untouched anonymous pages,
// which read as zeros (a data byte here) and cost no memory.
TEST(long_row, over_4_gib_loads_and_builds_columns)
{
    const std::string head = "h|k\n";
    const std::string tail = "|7\n";
    const std::size_t long_field = (std::size_t(1) << 32) + 5;
    const std::size_t size = head.size() + long_field + tail.size();
    txt::page_memory buffer;
    buffer.resize(size);
    // One shared zero page of 2 MiB where the kernel has it: far fewer faults.
    ::madvise(buffer.data(), size, MADV_HUGEPAGE);
    char* text = static_cast<char*>(buffer.data());
    std::memcpy(text, head.data(), head.size());
    std::memcpy(text + size - tail.size(), tail.data(), tail.size());

    txt::token_grid grid;
    txt::token_grid::options opts;
    opts.column_delimiters = "|";
    ASSERT_TRUE(grid.load(text, size, opts));
    ASSERT_EQ(grid.row_count(), 2u);
    const txt::token_grid::row_type row = grid.row(1);
    EXPECT_EQ(row.begin(), text + head.size());
    EXPECT_EQ(row.end(), text + size - 1);

    txt::column_store store;
    store.build(grid, {{0, column_kind::string}, {1, column_kind::string}, {1, column_kind::number}});
    const txt::field_range first = store.string(0)->field(1);
    EXPECT_EQ(first.begin, row.begin());
    EXPECT_EQ(first.size(), long_field);
    EXPECT_EQ(store.string(1)->field(1).to_string(), "7");
    EXPECT_EQ(store.number(1)->values()[1], 7.0);
    EXPECT_EQ(store.number(1)->failed_row(), 2u);
}

// Rows that begin past 4 GiB, after a row that crosses it and a row that
// ends just before it: their offsets keep the upper bits that 32 do not.
TEST(long_row, rows_past_4_gib_are_found_where_they_are)
{
    const std::string head = "h_n|k_s\n";
    const std::size_t four_gib = std::size_t(1) << 32;
    txt::page_memory buffer;
    const std::size_t size = four_gib + (std::size_t(1) << 20);
    buffer.resize(size);
    ::madvise(buffer.data(), size, MADV_HUGEPAGE);
    char* text = static_cast<char*>(buffer.data());
    std::memcpy(text, head.data(), head.size());
    // Row 1 ends at 4 GiB - 1 with its line feed; row 2 begins at 4 GiB.
    std::memcpy(text + four_gib - 3, "|1\n", 3);
    const std::string after = "2|x\n3|yy\n";
    std::memcpy(text + four_gib, after.data(), after.size());
    const std::size_t used = four_gib + after.size();

    txt::token_grid grid;
    txt::token_grid::options opts;
    opts.column_delimiters = "|";
    ASSERT_TRUE(grid.load(text, used, opts));
    ASSERT_EQ(grid.row_count(), 4u);
    EXPECT_EQ(grid.row(2).begin(), text + four_gib);
    EXPECT_EQ(grid.row(3).begin(), text + four_gib + 4);
    EXPECT_EQ(grid.row(3).field(1).to_string(), "yy");

    txt::column_store store;
    store.build(grid, {{0, column_kind::number}, {1, column_kind::string}});
    EXPECT_EQ(store.number(0)->failed_row(), 1u); // row 1's first field is zeros and no number
    EXPECT_EQ(store.string(1)->field(2).to_string(), "x");
    EXPECT_EQ(store.string(1)->field(3).to_string(), "yy");
}

} // namespace
