// lookup_history on its own: what the prompt loop cannot show, because it
// drops the line after a failed recall and never recalls from an empty
// history.
#include "shell/history.hpp"
#include "support/gtest-extra.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using support::cout_capture;

// Spells out the allocator and the container template, so that both tests call the same
// instantiation, the one over std::deque.
bool lookup(const std::deque<std::string>& history, std::string& line)
{
    return lookup_history<std::allocator<std::string>, std::deque>(history, line);
}

TEST(lookup_history, fails_silently_and_leaves_the_line_as_typed)
{
    const std::deque<std::string> two = {"help", "exec 1"};
    struct failing {
        std::deque<std::string> history;
        std::string line;
    };
    // An empty history, no index, an index equal to the size (two entries are numbered 0 and 1), a
    // negative one, trailing characters, and 4294967296, which is 2^32 and would recall entry 0 if
    // it were cut to 32 bits.
    const failing cases[] = {
        {{}, "exec 0"}, {two, "exec"}, {two, "exec 2"}, {two, "exec -1"}, {two, "exec 1x"}, {two, "exec 4294967296"},
    };
    for (const failing& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        cout_capture out;
        EXPECT_FALSE(lookup(c.history, line));
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(out.text(), "");
    }
}

TEST(lookup_history, replaces_the_line_and_echoes_it)
{
    const std::deque<std::string> history = {"help", "exec 1"};
    std::string line = "exec 1";
    cout_capture out;
    EXPECT_TRUE(lookup(history, line));
    EXPECT_EQ(line, "exec 1");
    EXPECT_EQ(out.text(), "Query: exec 1\n");

    // A tab, a plus sign and leading zeros are accepted: +00 recalls entry 0. The capture still
    // holds the first echo, so the text compared has both.
    line = "exec\t+00";
    EXPECT_TRUE(lookup(history, line));
    EXPECT_EQ(line, "help");
    EXPECT_EQ(out.text(), "Query: exec 1\nQuery: help\n");
}

} // namespace
