// Start-up: arguments, the start-up load and its report, exit codes.
#include "programs.hpp"
#include "session.hpp"

#include <string>
#include <vector>

namespace {

using e2e::both_programs;
using e2e::run_program;

const std::string prompt = "\nEnter query: ";
const std::string two_rows = "id_n|name_s\n1|a\n";

struct startup_case {
    const char* title;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    int exit_code;
};

class startup : public both_programs {};

TEST_P(startup, reports_the_load_and_hands_over_to_the_prompt)
{
    e2e::scratch_directory dir;
    dir.write("data.txt", two_rows);
    dir.write("header_only.txt", "id_n|name_s\n");
    dir.write("empty.txt", "");
    dir.write("semi.txt", "a_n;b_n\n1;2\n");
    const std::string info_none = "\nInformation\n-----------\nFile:             \nRows:             0\n"
                                  "Columns:          0\nElements:         0\nInput Delimiter:  |\n"
                                  "Output Delimiter: |\n\n";

    const std::vector<startup_case> cases = {
        {"no arguments: nothing before the prompt, both delimiters |", {}, "info\nexit\n",
         prompt + info_none + prompt, "", 0},
        {"four arguments are all ignored", {"data.txt", ",", ";", "x"}, "info\nexit\n", prompt + info_none + prompt,
         "", 0},
        {"an empty file name loads nothing", {""}, "exit\n", prompt, "", 0},
        {"a good file", {"data.txt"}, "exit\n", "Successfully loaded data.txt\n" + prompt, "", 0},
        {"argument 2 is the input delimiter", {"semi.txt", ";"}, "list\nexit\n",
         "Successfully loaded semi.txt\n" + prompt +
             "+--+----------------+---------+\n|# |      Name      |   Type  |\n+--+----------------+---------+\n"
             "|00| a | NUMBER  |\n|01| b | NUMBER  |\n+--+----------------+---------+\n" + prompt,
         "", 0},
        {"argument 3 is put whole between printed fields", {"data.txt", "|", "<->"}, "1\nexit\n",
         "Successfully loaded data.txt\n" + prompt + "1<->a\n---------------------\nNumber of results: 1\n"
                                                     "Time: <time>ms\n" + prompt,
         "", 0},
        {"a missing file", {"missing.txt"}, "exit\n", "", "Error - Failed to load: missing.txt\n", 1},
        {"a header without data rows", {"header_only.txt"}, "exit\n", "", "Error - Failed to load: header_only.txt\n",
         1},
        {"an empty file", {"empty.txt"}, "exit\n", "", "Error - Failed to load: empty.txt\n", 1},
        {"a directory", {"."}, "exit\n", "", "Error - Failed to load: .\n", 1},
        {"end of input without exit", {"data.txt"}, "", "Successfully loaded data.txt\n" + prompt + "\n", "", 0},
    };
    for (const startup_case& c : cases) {
        SCOPED_TRACE(c.title);
        const e2e::outcome got = run_program(program(), c.args, c.input, dir.path());
        EXPECT_EQ(e2e::mask_times(got.out), c.out);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.exit_code, c.exit_code);
    }
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(startup);

} // namespace
