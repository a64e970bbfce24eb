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

} // namespace
