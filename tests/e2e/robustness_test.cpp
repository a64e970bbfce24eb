// What a hostile user can do to a session, on both programs, and the sound
// outcome of each: filters that reach outside a string or define a vector,
// memory that cannot be had, a mapped file cut short under the program,
// output that cannot be written, standard descriptors closed at start.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/live_program.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using e2e::query_case;
using e2e::session_case;
using support::info_block;
using support::live_program;
using support::load_failure;
using support::load_success;
using support::loaded;
using support::mask_times;
using support::prompt;
using support::summary;

std::string evaluation_error(unsigned row, const std::string& what)
{
    return "Error: Failed to evaluate filter at row[" + std::to_string(row) + "]: " + what + "\n";
}

std::string no_vectors(const std::string& filter)
{
    return support::filter_error("Vector definitions are not allowed in a filter", filter);
}

// The arguments of /bin/sh for a run of the program with `script` around
// it, so that the child sets a limit or a redirection before the program
// starts: the script runs it as `exec "$0" "$@"`.
const std::string shell = "/bin/sh";

std::vector<std::string> from_shell(const std::string& script, const std::string& program,
                                    const std::vector<std::string>& args)
{
    std::vector<std::string> shell_args = {"-c", script, program};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return shell_args;
}

std::string file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class robustness : public support::both_programs {};

// A string range checks its bounds against the string as the row has it; a
// range past the end ends the walk at that row like a bad field, and nothing
// outside the string is read or written. A bound too large for any integer
// (infinity, 1e30) is past every end; one below every integer begins after
// the range's end, which the library takes as no match. Vectors are refused before they
// are compiled: no index computed from a row is ever checked.
TEST_P(robustness, filters_stay_inside_their_strings_and_define_no_vectors)
{
    support::scratch_directory dir;
    dir.write("c.txt", "id_n|code_s\n1|AB\n2|ABCDEF\n");
    dir.write("long_first.txt", "id_n|code_s\n1|ABCDEF\n2|AB\n");
    dir.write("s.txt", "id_n|name_s|price_n\n1|apple|1.5\n2|banana|2.5\n");
    const std::string s_table = support::column_table(
        {"|00| id    | NUMBER  |\n", "|01| name  | STRING  |\n", "|02| price | NUMBER  |\n"});
    const std::string r0_error = "range error: (r0 < 0) || (r0 >= size)";
    const std::string r1_error = "range error: (r1 < 0) || (r1 >= size)";

    const std::vector<query_case> cases = {
        {"a constant range past the first row's string", {"c.txt"}, {"count | code[3:4] == 'DE'"},
         {evaluation_error(1, r0_error) + summary(0)}},
        {"a range that ends far past the string", {"c.txt"}, {"var t := code[0:100000000]; 1"},
         {evaluation_error(1, r1_error) + summary(0)}},
        {"rows before the failing one are counted", {"long_first.txt"}, {"count | code[2:3] == 'CD'", "count | 1"},
         {evaluation_error(2, r0_error) + summary(1), summary(2)}},
        {"a row's printed fields come before the failing row", {"long_first.txt"}, {"select id | code[2:3] == 'CD'"},
         {"1\n" + evaluation_error(2, r0_error) + summary(1)}},
        {"bounds no integer can hold", {"c.txt"},
         {"count | code[0:100000/0] == 'AB'", "count | code[0:id * 1e300 * 1e300] == 'AB'",
          "count | code[0:1e30] == 'AB'", "count | code[-id / 0:1] == 'AB'"},
         {evaluation_error(1, r1_error) + summary(0), evaluation_error(1, r1_error) + summary(0),
          evaluation_error(1, r1_error) + summary(0), summary(0)}},
        {"bounds taken from the row", {"c.txt"}, {"count | code[0:id] == 'AB'", "select id | code[id:id] == 'B'"},
         {summary(1), "1\n" + summary(1)}},
        {"an assignment past the end renames no column", {"s.txt"}, {"name[72:76] := 'HACKD'; 0", "list"},
         {evaluation_error(1, r0_error) + summary(0), s_table}},
        {"an assignment past the end spoils no later query", {"s.txt"},
         {"name[24:24] := 'x'; 1", "count | name=='banana'"}, {evaluation_error(1, r0_error) + summary(0), summary(1)}},
        {"an assignment inside the string changes that row's value only", {"s.txt"},
         {"name[0:0] := 'B'; name == 'Banana'", "count | name == 'banana'"}, {"2|banana|2.5\n" + summary(1), summary(1)}},
        {"a vector read by a row's value", {"s.txt"}, {"var v[3] := {1,2,3}; v[id] == 0"},
         {no_vectors("var v[3] := {1,2,3}; v[id] == 0")}},
        {"a vector written by a row's value", {"s.txt"}, {"count | var v[3]; v[id * 100000] := 5; 1"},
         {no_vectors(" var v[3]; v[id * 100000] := 5; 1")}},
        {"a vector in capitals with a comment before its bracket", {"s.txt"}, {"VAR /* size */ w [2]; 1"},
         {no_vectors("VAR /* size */ w [2]; 1")}},
        {"a vector inside a block", {"s.txt"}, {"count | if (id > 1) { var u[2] := {1, 2}; u[0] == 1 } else 0"},
         {no_vectors(" if (id > 1) { var u[2] := {1, 2}; u[0] == 1 } else 0")}},
        {"the same text in a string or a comment is no vector", {"s.txt"},
         {"count | var s := 'var x[3]'; s[] == 8 /* var y[2] */", "count | var t := name; var n := 2; t[] > n"},
         {summary(2), summary(2)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// Functions that take a value through an integer answer for values that no
// integer holds too, and as before for the rest.
TEST_P(robustness, functions_of_values_no_integer_holds)
{
    support::scratch_directory dir;
    dir.write("n.txt", "id_n|x_n\n1|1e30\n2|-0.5\n3|2.75\n");
    const std::vector<query_case> cases = {
        {"trunc and frac", {"n.txt"},
         {"select id | trunc(x) == x", "select id | frac(x) == 0", "select id | frac(x) == 0.75 and trunc(x) == 2",
          "count | trunc(x * 1e300) == x * 1e300 or id == 1"},
         {"1\n" + summary(1), "1\n" + summary(1), "3\n" + summary(1), summary(3)}},
        {"the zero of trunc(-0.5) is positive", {"n.txt"}, {"select id | 1 / trunc(x) > 0 and x < 0"},
         {"2\n" + summary(1)}},
        {"roundn with any count of decimals", {"n.txt"},
         {"select id | roundn(x, 1) == 2.8", "select id | roundn(x, 1e30) == roundn(x, 1000)", "count | roundn(x, 0 / 0) == round(x)"},
         {"3\n" + summary(1), "1\n2\n3\n" + summary(3), summary(3)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// Each case runs with its address space limited to 64 MiB more than the
// program needs at its prompt, so that the load or query it makes cannot
// have what it asks for; the session goes on, and memory that was given
// back can be had again.
TEST_P(robustness, out_of_memory_fails_the_load_or_the_query_only)
{
    support::scratch_directory dir;
    dir.write("small.txt", "a_n|b_n\n1|2\n");
    long start_kb = -1;
    {
        live_program probe(program(), {"small.txt"}, dir.path());
        ASSERT_TRUE(probe.read_until(prompt));
        start_kb = probe.address_space_kb();
        probe.send("exit\n");
        probe.wait();
    }
    if (start_kb <= 0 || start_kb > (1L << 20))
        GTEST_SKIP() << "the address space cannot be limited for this build (" << start_kb << " KiB at the prompt)";
    const std::string limit = "ulimit -v " + std::to_string(start_kb + 64 * 1024) + " && exec \"$0\" \"$@\"";
    const auto limited = [&](const std::vector<std::string>& args) { return from_shell(limit, program(), args); };

    // 16M rows: their index alone needs more than 64 MiB.
    std::string rows = "a_n\n";
    rows.reserve(32u << 20);
    for (int i = 0; i < (16 << 20); ++i)
        rows += "1\n";
    dir.write("big.txt", rows);
    const std::string doubling = "var s := 'ab'; for (var i := 0; i < 64; i += 1) { s += s; }; 1";
    std::string long_sum = " a";
    for (int i = 0; i < 1000000; ++i)
        long_sum += "+a";

    const std::vector<session_case> cases = {
        {"the load at start-up", limited({"big.txt"}), "exit\n", "", support::startup_failure("big.txt"), 1},
        {"a load at the prompt leaves the previous columns and no rows", limited({"small.txt"}),
         "load big.txt\ninfo\ncount | a > 0\nload small.txt\ncount | a > 0\nexit\n",
         loaded("small.txt") + prompt + load_failure("big.txt") + prompt + info_block("big.txt", "0", "2", "0") +
             prompt + summary(0) + prompt + load_success("small.txt") + prompt + summary(1) + prompt},
        {"a filter whose evaluation grows a string without end", limited({"small.txt"}),
         doubling + "\ncount | a > 0\nexit\n",
         loaded("small.txt") + prompt + evaluation_error(1, "std::bad_alloc") + summary(0) + prompt + summary(1) +
             prompt},
        {"a filter too long to compile", limited({"small.txt"}), "count |" + long_sum + "\ncount | a > 0\nexit\n",
         loaded("small.txt") + prompt + support::filter_error("std::bad_alloc", long_sum) + prompt + summary(1) +
             prompt},
    };
    e2e::expect_sessions(shell, dir.path(), cases);
}

// The memory-mapped program refuses to read a file that is now shorter than
// its mapping (its missing pages would end the program); a new load maps
// it anew. The file-reading program answers from its own copy.
TEST_P(robustness, a_file_cut_short_after_its_load)
{
    support::scratch_directory dir;
    const std::string file = dir.write("t.txt", "id_n\n1\n2\n");
    const bool mapped = GetParam() == "tabsift";
    const std::string changed = "Error: File changed since it was loaded: t.txt\n";
    live_program live(program(), {"t.txt"}, dir.path());
    ASSERT_TRUE(live.read_until(prompt));

    std::string expected = loaded("t.txt") + prompt;
    const auto ask = [&](const std::string& line, const std::string& answer) {
        ASSERT_TRUE(live.send(line + "\n"));
        ASSERT_TRUE(live.read_until(prompt)) << live.output();
        expected += answer + prompt;
    };
    ask("count | id > 0", summary(2));
    std::ofstream(file, std::ios::binary | std::ios::app) << "3\n";
    ask("count | id > 0", summary(2)); // a longer file is no harm
    ASSERT_EQ(::truncate(file.c_str(), 7), 0); // "id_n\n1\n"
    ask("count | id > 0", mapped ? changed : summary(2));
    ask("select id | id == 1", mapped ? changed : "1\n" + summary(1));
    ASSERT_EQ(::truncate(file.c_str(), 0), 0);
    ask("count | id > 0", mapped ? changed : summary(2));
    ask("load t.txt", load_failure("t.txt"));
    dir.write("t.txt", "id_n\n5\n6\n7\n");
    ask("load t.txt", load_success("t.txt"));
    ask("count | id > 5", summary(2));
    ASSERT_TRUE(live.send("exit\n"));
    EXPECT_EQ(live.wait(), 0);
    EXPECT_EQ(mask_times(live.output()), expected);
    EXPECT_EQ(live.error_text(), "");
}

// Whether writes to /dev/full fail here as on a full disk.
bool dev_full_fails_writes()
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

// Output that cannot be written ends the program with an error, whether it
// is lost at the first prompt, in the middle of a row or in a summary.
TEST_P(robustness, lost_output_is_reported_and_fails_the_program)
{
    if (!dev_full_fails_writes())
        GTEST_SKIP() << "/dev/full does not fail writes on this machine";
    support::scratch_directory dir;
    dir.write("t.txt", "id_n\n1\n2\n");
    std::string many = "id_n|text_s\n";
    for (int i = 0; i < 100000; ++i)
        many += std::to_string(i) + "|some text to print\n";
    dir.write("many.txt", many);
    const auto full = [&](const std::vector<std::string>& args) {
        return from_shell("exec \"$0\" \"$@\" > /dev/full", program(), args);
    };
    const std::string lost = "Error - Failed to write output: No space left on device\n";

    const std::vector<session_case> cases = {
        {"a count", full({"t.txt"}), "count | id > 0\n", "", lost, 1},
        {"nothing but the prompt", full({}), "exit\n", "", lost, 1},
        {"rows past the output buffer", full({"many.txt"}), "1\nexit\n", "", lost, 1},
        {"the end of input", full({"t.txt"}), "", "", lost, 1},
    };
    e2e::expect_sessions(shell, dir.path(), cases);
}

// A standard descriptor closed at start is opened on /dev/null before any
// file is, so the data file is never read as commands, and no output or
// message goes astray.
TEST_P(robustness, closed_standard_descriptors_read_and_write_nothing)
{
    support::scratch_directory dir;
    const std::string bytes = "id_n|x_s\nhistory\n1|a\n";
    const std::string file = dir.write("m.txt", bytes);
    const auto closing = [&](const std::string& redirections, const std::string& name) {
        return from_shell("exec \"$0\" \"$@\" " + redirections, program(), {name});
    };

    const std::vector<session_case> cases = {
        {"standard input closed: the session ends at once", closing("<&-", "m.txt"), "",
         loaded("m.txt") + prompt + "\n"},
        {"standard output closed", closing(">&-", "m.txt"), "count | id > 0\nhistory\nexit\n", ""},
        {"standard error closed, a start-up load that fails", closing("2>&-", "missing.txt"), "exit\n", "", "", 1},
        {"all three closed", closing("<&- >&- 2>&-", "m.txt"), "", ""},
    };
    e2e::expect_sessions(shell, dir.path(), cases);
    EXPECT_EQ(file_bytes(file), bytes);
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(robustness);

} // namespace
