// file_exists, open_file and read_whole_file on every kind of name.
#include "support/scratch_directory.hpp"
#include "text/file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class file_access : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.write("data.txt", std::string("ab\0c\n", 5));
        dir_.write("empty.txt", "");
        ASSERT_EQ(::mkdir((dir_.path() + "/sub").c_str(), 0700), 0);
        ASSERT_EQ(::mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
    }

    support::scratch_directory dir_;
};

// file_exists answers "can it be opened for reading", which a directory, a
// device, an empty file and a FIFO without writer all can (the FIFO without
// waiting). Only a regular non-empty file has a size to load.
TEST_F(file_access, existence_and_size_by_kind_of_name)
{
    struct name_case {
        std::string name;
        bool exists;
        bool sized;
    };
    const name_case cases[] = {
        {dir_.path() + "/data.txt", true, true},
        {dir_.path() + "/empty.txt", true, false},
        {dir_.path() + "/sub", true, false},
        {dir_.path() + "/fifo", true, false},
        {"/dev/null", true, false},
        {dir_.path() + "/missing.txt", false, false},
        {"", false, false},
        {dir_.path() + std::string("/data.txt\0junk", 14), false, false},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(txt::file_exists(c.name), c.exists) << c.name;
        txt::open_file file;
        EXPECT_EQ(file.open(c.name), c.sized) << c.name;
        EXPECT_EQ(file.is_open(), c.sized) << c.name;
        EXPECT_EQ(file.size(), c.sized ? 5u : 0u) << c.name;
        // A buffer that held something before: a failed read releases it.
        txt::page_memory buffer;
        buffer.resize(3);
        EXPECT_EQ(txt::read_whole_file(c.name, buffer), c.sized) << c.name;
        EXPECT_EQ(buffer.size(), c.sized ? 5u : 0u) << c.name;
        if (c.sized) {
            EXPECT_EQ(std::string(static_cast<const char*>(buffer.data()), 5), std::string("ab\0c\n", 5));
        }
    }
}

// A held file tells its size now, so that a mapping of it is known to
// reach past its end once it has been cut short.
TEST_F(file_access, an_open_file_sees_its_size_change)
{
    const std::string name = dir_.path() + "/data.txt";
    txt::open_file file;
    ASSERT_TRUE(file.open(name));
    ASSERT_EQ(::truncate(name.c_str(), 2), 0);
    EXPECT_EQ(file.size(), 5u);
    EXPECT_EQ(file.current_size(), 2u);
    std::ofstream(name, std::ios::binary | std::ios::app) << "grown by more";
    EXPECT_EQ(file.current_size(), 15u);
    file.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.current_size(), 0u);
}

} // namespace
