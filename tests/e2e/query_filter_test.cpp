// Filter compilation as the shell shows it: the error text, which columns a
// filter makes the walk convert, and the constants of a fresh engine.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using e2e::query_case;
using support::conversion_error;
using support::filter_error;
using support::load_success;
using support::summary;
using support::undefined;

// Runs whole sessions and compares the answers to typed filters word for word. Each test writes
// its input files to a scratch directory, lists cases of arguments, typed lines and expected
// answers, and hands them one by one to e2e::expect_session. Conversion cannot be seen directly,
// so a field that is no number serves as a probe: the walk stops with an error if its column is
// converted and passes over it if not. This table holds no such field in its typed columns.
const std::string data = "id_n|name_s|note|score_n\n"
                         "1|alpha|x|10\n"
                         "2|beta|y|20\n"
                         "3|gamma|z|30\n";

// Column v holds a field that is no number in row 2.
const std::string bad = "id_n|v_n|s_s\n"
                        "1|5|a\n"
                        "2|oops|b\n"
                        "3|7|c\n";

class query_filter : public support::both_programs {};

// The filter text in each error shows where the line was cut at its bars, blanks included. For
// example, "select id | nosuch > 1" hands on " nosuch > 1" with its leading space, while "count |"
// hands on "count " because nothing follows the bar.
TEST_P(query_filter, compile_errors_carry_the_diagnostic_and_the_filter_text)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    const std::vector<std::string> args = {"data.txt"};

    // With this header only id, name and score are symbols: note has no type suffix, and id_n is
    // known by id alone. The last case follows a failed filter with a valid one, so state left
    // behind by the error would show as a missing row 3.
    const std::vector<query_case> cases = {
        {"a name that is no column", args, {"nosuch > 1"}, {undefined("nosuch", "nosuch > 1")}},
        {"an unknown column's header field is no name", args, {"note == 1"}, {undefined("note", "note == 1")}},
        {"the suffix is no part of a name", args, {"id_n > 1"}, {undefined("id_n", "id_n > 1")}},
        {"after select, the space after the bar stays", args, {"select id | nosuch > 1"},
         {undefined("nosuch", " nosuch > 1")}},
        {"after count, the space after the bar stays", args, {"count |  nosuch > 1"},
         {undefined("nosuch", "  nosuch > 1")}},
        {"count and a trailing bar compile the prefix", args, {"count |"}, {undefined("count", "count ")}},
        {"select and a trailing bar compile the prefix", args, {"select id, name |"},
         {undefined("select", "select id, name ")}},
        {"a blank filter after count", args, {"count |   |"}, {filter_error("ERR002 - Empty expression!", "   ")}},
        {"a blank filter after select", args, {"select id | |"}, {filter_error("ERR002 - Empty expression!", " ")}},
        {"a string where a function takes a number", args, {"pow(name, id * 2) > 1"},
         {filter_error("ERR009 - Invalid expression encountered", "pow(name, id * 2) > 1")}},
        {"an error leaves the engine usable", args, {"nosuch", "id == 3"},
         {undefined("nosuch", "nosuch"), "3|gamma|z|30\n" + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// The conversion error appears exactly when the filter names v. Case is ignored in names, so V
// must mark the same column as v.
TEST_P(query_filter, only_the_columns_a_filter_names_are_converted)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    dir.write("bad.txt", bad);
    // 1x is typed but no valid symbol, so no filter names it.
    dir.write("digits.txt", "id_n|1x_n\n1|bad\n2|worse\n");
    const std::vector<std::string> args = {"bad.txt"};
    // Row 2 prints its oops untouched, since a printed row shows the text of the file and needs no
    // conversion.
    const std::string all_rows = "1|5|a\n2|oops|b\n3|7|c\n";
    // Rows count from 1 below the header and columns from 0, which puts oops at 2,1. Row 1 is
    // already printed and counted when the walk stops; row 3 would match with 7 but is not
    // reached.
    const std::string v_fails = "1|5|a\n" + conversion_error(2, 1, "oops") + summary(1);

    // Queries in one session must not inherit marks. If v stayed marked after "v > 0", the
    // following "id > 0" would stop at row 2 instead of printing three rows, also when a failed
    // compile lies between them.
    const std::vector<query_case> cases = {
        {"a filter that names no column", args, {"1 == 1"}, {all_rows + summary(3)}},
        {"a filter over another column", args, {"id > 0"}, {all_rows + summary(3)}},
        {"a filter over the bad column", args, {"v > 0"}, {v_fails}},
        {"the name in another case marks the column", args, {"V > 0"}, {v_fails}},
        {"a column named twice", args, {"v > 0 and v < 100"}, {v_fails}},
        {"marks narrow and widen from query to query", args, {"v > 0", "id > 0", "v > 0", "s == 'c'"},
         {v_fails, all_rows + summary(3), v_fails, "3|7|c\n" + summary(1)}},
        {"a failed compile between two queries", args, {"v > 0", "nosuch", "id > 0"},
         {v_fails, undefined("nosuch", "nosuch"), all_rows + summary(3)}},
        {"a string column in another case", {"data.txt"}, {"NAME == 'beta'"}, {"2|beta|y|20\n" + summary(1)}},
        {"a string column in a match", {"data.txt"}, {"name like 'g*'"}, {"3|gamma|z|30\n" + summary(1)}},
        {"a number column in another case", {"data.txt"}, {"ID == 2"}, {"2|beta|y|20\n" + summary(1)}},
        {"a typed column that is no symbol is never converted", {"digits.txt"}, {"1"},
         {"1|bad\n2|worse\n" + summary(2)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

TEST_P(query_filter, the_constants_exist_only_until_a_header_is_loaded)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // The values tell the column from the constant: as a column, pi > 3 holds for the row 4 only,
    // whereas the constant would make it true for both rows.
    dir.write("pi.txt", "pi_n\n3\n4\n");

    // With no file a valid filter still compiles and ends in a summary of 0, so a known constant
    // and an undefined name give different answers even without rows.
    const std::vector<query_case> cases = {
        {"pi with no file: nothing to walk", {}, {"pi > 3"}, {summary(0)}},
        {"epsilon and inf with no file", {}, {"epsilon < 1", "inf > 1", "count | pi > 3", "select | 1"},
         {summary(0), summary(0), summary(0), summary(0)}},
        {"an undefined name with no file", {}, {"nosuch > 1"}, {undefined("nosuch", "nosuch > 1")}},
        {"a load removes the constants", {}, {"pi > 3", "load data.txt", "pi > 3", "epsilon < 1", "inf > 1"},
         {summary(0), load_success("data.txt"), undefined("pi", "pi > 3"),
          undefined("epsilon", "epsilon < 1"), undefined("inf", "inf > 1")}},
        {"a file at start-up removes them too", {"data.txt"}, {"pi > 3"}, {undefined("pi", "pi > 3")}},
        {"a column may be named pi", {"pi.txt"}, {"pi > 3"}, {"4\n" + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so a new fixture needs this line
// too.
TABSIFT_RUN_ON_BOTH_PROGRAMS(query_filter);

} // namespace
