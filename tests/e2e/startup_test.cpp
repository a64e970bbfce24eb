// Start-up: arguments, the start-up load and its report, exit codes.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using e2e::session_case;
using support::both_programs;
using support::column_table;
using support::info_block;
using support::loaded;
using support::prompt;
using support::startup_failure;
using support::summary;

// The program is started with different arguments, and its standard output, standard error and
// exit code are checked. A good load reports on standard output before the first prompt; a failed
// one reports on standard error, shows no prompt and exits with 1.
const std::string two_rows = "id_n|name_s\n1|a\n";

class startup : public both_programs {};

TEST_P(startup, reports_the_load_and_hands_over_to_the_prompt)
{
    support::scratch_directory dir;
    dir.write("data.txt", two_rows);
    dir.write("header_only.txt", "id_n|name_s\n");
    dir.write("empty.txt", "");
    // Needs ";" as argument 2 to give two columns.
    dir.write("semi.txt", "a_n;b_n\n1;2\n");
    // What info shows when nothing was loaded; both delimiters default to a bar.
    const std::string info_none = info_block("", "0", "0", "0");

    // The last two values are standard error and the exit code. With four arguments even the
    // delimiters are dropped: "," and ";" are passed, yet info shows bars. End of input counts as
    // a normal exit, but adds a line end after the open prompt.
    const std::vector<session_case> cases = {
        {"no arguments: nothing before the prompt, both delimiters |", {}, "info\nexit\n",
         prompt + info_none + prompt, "", 0},
        {"four arguments are all ignored", {"data.txt", ",", ";", "x"}, "info\nexit\n", prompt + info_none + prompt,
         "", 0},
        {"an empty file name loads nothing", {""}, "exit\n", prompt, "", 0},
        {"a good file", {"data.txt"}, "exit\n", loaded("data.txt") + prompt, "", 0},
        {"argument 2 is the input delimiter", {"semi.txt", ";"}, "list\nexit\n",
         loaded("semi.txt") + prompt + column_table({"|00| a | NUMBER  |\n", "|01| b | NUMBER  |\n"}) + prompt, "", 0},
        {"argument 3 is put whole between printed fields", {"data.txt", "|", "<->"}, "1\nexit\n",
         loaded("data.txt") + prompt + "1<->a\n" + summary(1) + prompt, "", 0},
        {"a missing file", {"missing.txt"}, "exit\n", "", startup_failure("missing.txt"), 1},
        {"a header without data rows", {"header_only.txt"}, "exit\n", "", startup_failure("header_only.txt"), 1},
        {"an empty file", {"empty.txt"}, "exit\n", "", startup_failure("empty.txt"), 1},
        {"a directory", {"."}, "exit\n", "", startup_failure("."), 1},
        {"end of input without exit", {"data.txt"}, "", loaded("data.txt") + prompt + "\n", "", 0},
    };
    e2e::expect_sessions(program(), dir.path(), cases);
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(startup);

} // namespace
