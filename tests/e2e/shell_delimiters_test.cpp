// "output_delimiter = " and "input_delimiter = ": the form of the line, how
// the value is trimmed, and when the new value acts.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using e2e::data;
using e2e::data_loaded;
using e2e::session_case;
using support::info_block;
using support::input_delimiter_set;
using support::load_success;
using support::output_delimiter_set;
using support::prompt;
using support::summary;

// Marks rows where the form of the line is refused. Rows whose value trims to nothing expect an
// empty text instead, so the two ways of changing nothing stay apart.
const std::string bad_output = support::invalid_format("output_delimiter");
const std::string bad_input = support::invalid_format("input_delimiter");

// One delimiter line after loading data.txt: what it prints, then the two
// delimiters that "info" shows right after it.
struct delimiter_case {
    // Typed text without its line end. It also goes into the case name, so a failure names the
    // row.
    std::string line;
    // The whole output between two prompts, line end included. Empty means that the next prompt
    // follows directly.
    std::string shows;
    // Both delimiters are listed in each row, so a line that sets one is also shown to leave the
    // other at its starting "|".
    std::string input_delimiter;
    std::string output_delimiter;
};

// Adds nothing to its base. It gives the tests below a suite name of their own, which the macro at
// the end of the file needs.
class shell_delimiters : public support::both_programs {};

// The line is trimmed before its preamble is compared, which is why "output_delimiter = " is
// refused: its last blank is gone by then. In "output_delimiter = ' '" the quotes shield the
// blank, so the preamble matches and only the value comes out empty.
TEST_P(shell_delimiters, accept_only_the_exact_preamble_and_trim_the_value)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);

    // Blanks and both kinds of quotes come off the ends of the value in any mix: ' ";" ' loses
    // quote, blank and double quote on each side and leaves ";". A quote needs no partner, so 'x
    // gives x, while the one inside a'b stays. Escapes are not decoded: "\\t" here is a backslash
    // and a t, and both characters are kept, whereas "\t" is a real tab.
    const std::vector<delimiter_case> lines = {
        {"output_delimiter = ;", output_delimiter_set(";"), "|", ";"},
        {"OUTPUT_DELIMITER = ;", output_delimiter_set(";"), "|", ";"},
        {"Output_Delimiter = ;", output_delimiter_set(";"), "|", ";"},
        {"output_delimiter =  ;", output_delimiter_set(";"), "|", ";"},
        {"output_delimiter =    ; ", output_delimiter_set(";"), "|", ";"},
        {"output_delimiter = ';'", output_delimiter_set(";"), "|", ";"},
        {"output_delimiter = \";\"", output_delimiter_set(";"), "|", ";"},
        {"output_delimiter = ' \";\" '", output_delimiter_set(";"), "|", ";"},
        {"output_delimiter = 'x", output_delimiter_set("x"), "|", "x"},
        {"output_delimiter = a'b", output_delimiter_set("a'b"), "|", "a'b"},
        {"output_delimiter = 'a b'", output_delimiter_set("a b"), "|", "a b"},
        {"output_delimiter = <->", output_delimiter_set("<->"), "|", "<->"},
        {"output_delimiter = '\t'", output_delimiter_set("\t"), "|", "\t"},
        {"output_delimiter = a\tb", output_delimiter_set("a\tb"), "|", "a\tb"},
        {"output_delimiter = \\t", output_delimiter_set("\\t"), "|", "\\t"},
        {"output_delimiter = =", output_delimiter_set("="), "|", "="},
        // Nothing left after trimming: no message, nothing changed.
        {"output_delimiter = ' '", "", "|", "|"},
        {"output_delimiter = '\"'", "", "|", "|"},
        {"output_delimiter = ''  \"\"", "", "|", "|"},
        // Not the preamble: the format message.
        {"output_delimiter", bad_output, "|", "|"},
        {"output_delimiter =", bad_output, "|", "|"},
        {"output_delimiter = ", bad_output, "|", "|"},
        {"output_delimiter = \t", bad_output, "|", "|"},
        {"output_delimiter=;", bad_output, "|", "|"},
        {"output_delimiter= ;", bad_output, "|", "|"},
        {"output_delimiter =;", bad_output, "|", "|"},
        {"output_delimiter  = ;", bad_output, "|", "|"},
        {"output_delimiter\t= ;", bad_output, "|", "|"},
        {"output_delimiter : ;", bad_output, "|", "|"},
        {"output_delimiterx = ;", bad_output, "|", "|"},
        {"input_delimiter = ;", input_delimiter_set(";"), ";", "|"},
        {"INPUT_DELIMITER = ;", input_delimiter_set(";"), ";", "|"},
        {"iNpUt_DeLiMiTeR = ;", input_delimiter_set(";"), ";", "|"},
        {"input_delimiter =  ,;", input_delimiter_set(",;"), ",;", "|"},
        {"input_delimiter = \"'\t'\"", input_delimiter_set("\t"), "\t", "|"},
        {"input_delimiter = \\t", input_delimiter_set("\\t"), "\\t", "|"},
        {"input_delimiter = ' '", "", "|", "|"},
        {"input_delimiter", bad_input, "|", "|"},
        {"input_delimiter =", bad_input, "|", "|"},
        {"input_delimiter=;", bad_input, "|", "|"},
        {"input_delimiter  = ;", bad_input, "|", "|"},
    };

    std::vector<session_case> cases;
    for (const delimiter_case& l : lines) {
        // The counts 3, 2 and 6 hold for input_delimiter rows too, because a new input delimiter
        // does not split the loaded file again. Each row is a session of its own, so no row
        // inherits a delimiter from the one before.
        cases.push_back({"line [" + l.line + "]", {"data.txt"}, l.line + "\ninfo\nexit\n",
                         data_loaded + prompt + l.shows + prompt +
                             info_block("data.txt", "3", "2", "6", l.input_delimiter, l.output_delimiter) + prompt});
    }
    e2e::expect_sessions(program(), dir.path(), cases);
}

// Here the delimiters are followed through queries and loads, where the test above only reads them
// back from "info".
TEST_P(shell_delimiters, act_from_the_next_query_or_load)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // Split at tabs this gives the columns p and q. Split at "|" it would be a single column, and
    // "p == 5" could not print "5|e".
    dir.write("tabs.txt", "p_n\tq_s\n5\te\n");
    // Output is joined when a query prints, so the same query "1" gives "1|a" and then "1;a" with
    // no load between. Input is split at load time, so "id == 2" still finds its column after the
    // tab is set. In the second case the value ' ' prints nothing, which puts two prompts side by
    // side, and the final "1;a" shows that neither refused line touched the ";".
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"a new output delimiter acts from the next query",
             {"data.txt"},
             "1\noutput_delimiter = ;\n1\noutput_delimiter = ' <-> '\nid == 2\noutput_delimiter = '\t'\n"
             "id == 1\nexit\n",
             data_loaded + prompt + "1|a\n2|b\n" + summary(2) + prompt + output_delimiter_set(";") + prompt +
                 "1;a\n2;b\n" + summary(2) + prompt + output_delimiter_set("<->") + prompt + "2<->b\n" + summary(1) +
                 prompt + output_delimiter_set("\t") + prompt + "1\ta\n" + summary(1) + prompt},
            {"a refused value keeps the previous one",
             {"data.txt"},
             "output_delimiter = ;\noutput_delimiter = ' '\noutput_delimiter =\nid == 1\nexit\n",
             data_loaded + prompt + output_delimiter_set(";") + prompt + prompt + bad_output + prompt + "1;a\n" +
                 summary(1) + prompt},
            {"a tab in quotes splits the next load at tabs, the loaded file keeps its columns",
             {"data.txt"},
             "input_delimiter = '\t'\nid == 2\nload tabs.txt\np == 5\nexit\n",
             data_loaded + prompt + input_delimiter_set("\t") + prompt + "2|b\n" + summary(1) + prompt +
                 load_success("tabs.txt") + prompt + "5|e\n" + summary(1) + prompt},
        });
}

// Parameterised tests run only once their suite is instantiated, so a new fixture needs a line
// like this.
TABSIFT_RUN_ON_BOTH_PROGRAMS(shell_delimiters);

} // namespace
