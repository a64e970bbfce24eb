// The token grid loading a named file: which names load, and what a reload
// or a failed load leaves.
#include "support/scratch_directory.hpp"
#include "text/token_grid.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

txt::token_grid::options bar_options()
{
    txt::token_grid::options opts;
    opts.column_delimiters = "|";
    return opts;
}

class token_grid_file : public ::testing::Test {
protected:
    support::scratch_directory dir_;
};

TEST_F(token_grid_file, regular_file_is_read_into_an_owned_buffer)
{
    const std::string path = dir_.write("t.txt", "a|b\r\nc|d\n");
    txt::token_grid grid;
    ASSERT_TRUE(grid.load(path, bar_options()));
    ASSERT_EQ(grid.row_count(), 2u);
    EXPECT_EQ(grid.row(0).field(1).to_string(), "b");
    EXPECT_EQ(grid.row(1).field(0).to_string(), "c");
    // The bytes are the grid's own: the file may go.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(grid.row(1).field(1).to_string(), "d");
}

TEST_F(token_grid_file, what_is_not_a_readable_non_empty_file_fails_and_leaves_no_rows)
{
    ASSERT_EQ(::mkdir((dir_.path() + "/sub").c_str(), 0700), 0);
    const std::string names[] = {
        dir_.write("empty.txt", ""),
        dir_.path() + "/missing.txt",
        dir_.path() + "/sub",
        "/dev/null",
        "",
        std::string("x\0y", 3),
    };
    const std::string good = dir_.write("good.txt", "a|b\nc|d\n");
    for (const std::string& name : names) {
        txt::token_grid grid;
        ASSERT_TRUE(grid.load(good, bar_options()));
        EXPECT_FALSE(grid.load(name, bar_options())) << name;
        EXPECT_EQ(grid.row_count(), 0u) << name;
    }
}

// A FIFO without a writer must fail at once: opening it for reading the
// ordinary way would wait for a writer forever. The load runs on its own
// thread so that a fault shows as a failure rather than a hung test.
TEST_F(token_grid_file, fifo_without_writer_fails_without_blocking)
{
    const std::string fifo = dir_.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto grid = std::make_shared<txt::token_grid>();
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([grid, done, fifo] { done->set_value(grid->load(fifo, bar_options())); }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "load of a FIFO blocked";
    EXPECT_FALSE(result.get());
    EXPECT_EQ(grid->row_count(), 0u);
}

TEST_F(token_grid_file, reload_replaces_every_row)
{
    const std::string big = dir_.write("big.txt", "h1|h2\n1|2\n3|4\n5|6\n");
    const std::string small = dir_.write("small.txt", "only");
    txt::token_grid grid;
    ASSERT_TRUE(grid.load(big, bar_options()));
    ASSERT_EQ(grid.row_count(), 4u);
    ASSERT_TRUE(grid.load(small, bar_options()));
    ASSERT_EQ(grid.row_count(), 1u);
    EXPECT_EQ(grid.row(0).size(), 1u);
    EXPECT_EQ(grid.row(0).field(0).to_string(), "only");

    // A borrowed buffer after an owned one, and back.
    const std::string text = "p|q";
    ASSERT_TRUE(grid.load(text.data(), text.size(), bar_options()));
    EXPECT_EQ(grid.row(0).field(0).begin, text.data());
    ASSERT_TRUE(grid.load(big, bar_options()));
    EXPECT_EQ(grid.row_count(), 4u);
    EXPECT_EQ(grid.row(3).field(1).to_string(), "6");

    grid.clear();
    EXPECT_EQ(grid.row_count(), 0u);
}

} // namespace
