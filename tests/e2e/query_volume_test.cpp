// Many rows through a pipe: the count printed in full, and every printed row
// present, in order, before the summary and the next query's output.
#include "support/expected_text.hpp"
#include "support/live_program.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <algorithm>
#include <string>

namespace {

using support::loaded;
using support::prompt;
using support::summary;

// Pushes large row counts through the programs and compares the complete output, load message and
// prompts included. The input comes from numbered_rows, so each row's value is its own row number
// and a lost, repeated or misplaced row changes the text. Times are masked before comparing
// because they differ from run to run.
class query_volume : public support::both_programs {};

// Builds a one-column file: the header n_n, then 1 to `rows`, one per line. With 0 only the header
// remains.
std::string numbered_rows(unsigned rows)
{
    std::string text = "n_n\n";
    for (unsigned i = 1; i <= rows; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

TEST_P(query_volume, a_large_count_is_printed_in_full)
{
    support::scratch_directory dir;
    dir.write("rows.txt", numbered_rows(100000));
    // The second filter matches 99991 to 100000, ten rows, which also shows that the count starts
    // afresh after the large one.
    const support::outcome got =
        support::run_program(program(), {"rows.txt"}, "count | 1\ncount | n > 99990\nexit\n", dir.path());
    EXPECT_EQ(support::mask_times(got.out),
              loaded("rows.txt") + prompt + summary(100000) + prompt + summary(10) + prompt);
    EXPECT_EQ(got.exit_code, 0);
}

TEST_P(query_volume, many_printed_rows_arrive_whole_and_in_order)
{
    support::scratch_directory dir;
    // The rows come to more than a megabyte, far beyond the default capacity of a Linux pipe (64
    // KiB), so the program has to write them in many pieces.
    const unsigned rows = 200000;
    const std::string file = numbered_rows(rows);
    dir.write("rows.txt", file);
    const support::outcome got =
        support::run_program(program(), {"rows.txt"}, "1\nselect n | n > 199998\nexit\n", dir.path());

    // With a single column a printed row equals its line in the file, so everything after the
    // header line is the expected output of the filter 1.
    const std::string printed = file.substr(file.find('\n') + 1);
    const std::string expected = loaded("rows.txt") + prompt + printed + summary(rows) + prompt +
                                 "199999\n200000\n" + summary(2) + prompt;
    const std::string masked = support::mask_times(got.out);
    // Compared as a whole, but a failure shows only where they part.
    const auto parted = std::mismatch(expected.begin(), expected.end(), masked.begin(), masked.end());
    const std::size_t at = static_cast<std::size_t>(parted.first - expected.begin());
    // The four-iterator mismatch stops at the end of the shorter text, so `at` never exceeds
    // either size and both substr calls are valid; for output that was cut short, the second one
    // yields an empty string.
    EXPECT_TRUE(masked == expected) << "output parts at byte " << at << ": expected \""
                                    << expected.substr(at, 40) << "\", got \"" << masked.substr(at, 40) << "\"";
    EXPECT_EQ(got.exit_code, 0);
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(query_volume);

} // namespace
