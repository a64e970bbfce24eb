// The prompt loop: trimming, which lines enter the history, the order and
// match rules of the command words, and how a script may end.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using e2e::data;
using e2e::data_loaded;
using e2e::data_table;
using e2e::session_case;
using support::help_block;
using support::history_listing;
using support::info_block;
using support::invalid_format;
using support::load_success;
using support::prompt;
using support::summary;
using support::undefined;

// The header line counts as a row: 3 rows times 2 columns gives 6 elements. No delimiters are
// passed, so the block shows the default ones.
const std::string data_info = info_block("data.txt", "3", "2", "6");

// One line typed after loading data.txt: what it prints, and the history
// entry it leaves (none for a skipped line).
struct line_case {
    // Given with its outer blanks, since trimming them is part of what is tested.
    std::string line;
    // Output of this line alone, without the prompts around it.
    std::string shows;
    // The text after trimming but in the case it was typed: "  help\t " leaves "help", and "hElP"
    // stays "hElP".
    std::vector<std::string> stored;
};

// Carries no state. Files and expected texts are set up in each test, so the tests do not depend
// on their order.
class shell_dispatch : public support::both_programs {};

// Each row is checked twice over: by what the line prints, and by what a following "history"
// lists. The second check is needed because a skipped line and a failed recall both print nothing.
TEST_P(shell_dispatch, recognises_each_line_by_the_command_table)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // A different column from data.txt, so that this file can be told apart once it is loaded.
    dir.write("other.txt", "x_n\n7\n");
    const std::string other_loaded = load_success("other.txt");
    // The delimiter words match as prefixes, but their handler then wants the exact preamble.
    // "OUTPUT_DELIMITERS = ;" therefore reaches the command and gets this message instead of being
    // run as a query.
    const std::string format_out = invalid_format("output_delimiter");
    const std::string format_in = invalid_format("input_delimiter");

    // A line that matches no command word is run as a query, and its first name is looked up as a
    // column: "help me" reports [help] as undefined together with the whole line. "exit now" goes
    // the same way, so the session stays open and the "history" after it still answers. "load"
    // without a name prints nothing, yet it is stored. A count query prints its summary and no
    // rows.
    const std::vector<line_case> lines = {
        // Skipped lines: nothing written, nothing stored.
        {"", "", {}},
        {"   ", "", {}},
        {"\t\t", "", {}},
        {"\r", "", {}},
        {" \t\r \r\t ", "", {}},
        // Whole-line words, any case, blanks around them trimmed away.
        {"help", help_block, {"help"}},
        {"HELP", help_block, {"HELP"}},
        {"hElP", help_block, {"hElP"}},
        {"  help\t ", help_block, {"help"}},
        {"\thelp\r", help_block, {"help"}},
        {"list", data_table, {"list"}},
        {"LiSt", data_table, {"LiSt"}},
        {" \tlist  ", data_table, {"list"}},
        // A whole-line word with more after it is a query.
        {"help me", undefined("help", "help me"), {"help me"}},
        {"list x", undefined("list", "list x"), {"list x"}},
        {"listing", undefined("listing", "listing"), {"listing"}},
        {"history x", undefined("history", "history x"), {"history x"}},
        {"exit now", undefined("exit", "exit now"), {"exit now"}},
        {"quit now", undefined("quit", "quit now"), {"quit now"}},
        {"exits", undefined("exits", "exits"), {"exits"}},
        // Prefix words: any line that begins with them.
        {"info", data_info, {"info"}},
        {"INFO", data_info, {"INFO"}},
        {"information", data_info, {"information"}},
        {"INFORMATION", data_info, {"INFORMATION"}},
        {"infoxyz", data_info, {"infoxyz"}},
        {"Info me please", data_info, {"Info me please"}},
        {"informationally", data_info, {"informationally"}},
        {"load", "", {"load"}},
        {"LOAD", "", {"LOAD"}},
        {"loadx other.txt", other_loaded, {"loadx other.txt"}},
        {"LoAd other.txt", other_loaded, {"LoAd other.txt"}},
        {"output_delimiter", format_out, {"output_delimiter"}},
        {"OUTPUT_DELIMITERS = ;", format_out, {"OUTPUT_DELIMITERS = ;"}},
        {"input_delimiter", format_in, {"input_delimiter"}},
        {"Input_Delimiter;", format_in, {"Input_Delimiter;"}},
        // "exec" is tested first: a line that begins with it never reaches
        // the other words, and a failed recall writes nothing.
        {"exec", "", {"exec"}},
        {"exec help", "", {"exec help"}},
        {"EXEClist", "", {"EXEClist"}},
        // Queries, stored whole with their select or count part.
        {"id == 2", "2|b\n" + summary(1), {"id == 2"}},
        {"select name | id > 0", "a\nb\n" + summary(2), {"select name | id > 0"}},
        {"  count | id > 0  ", summary(2), {"count | id > 0"}},
    };

    std::vector<session_case> cases;
    for (const line_case& l : lines) {
        // "history" lists what the line left behind.
        cases.push_back({"line [" + l.line + "]", {"data.txt"}, l.line + "\nhistory\nexit\n",
                         data_loaded + prompt + l.shows + prompt + history_listing(l.stored) + prompt});
    }
    e2e::expect_sessions(program(), dir.path(), cases);
}

// The "help" after the closing word is there to be ignored. If the session went on, the help text
// and another prompt would follow the expected end.
TEST_P(shell_dispatch, exit_and_quit_in_any_case_end_the_session_at_once)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    std::vector<session_case> cases;
    // The list holds string literals, so each pass builds a new std::string from one. That is why
    // the loop variable is a value and not a reference.
    for (const std::string line : {"exit", "EXIT", "ExIt", "quit", "QUIT", "qUiT", "  exit\t", "\tquit \r"})
        cases.push_back({"line [" + line + "]", {"data.txt"}, line + "\nhelp\n", data_loaded + prompt});
    e2e::expect_sessions(program(), dir.path(), cases);
}

// Without a file argument the output starts at the first prompt, with no load message before it. A
// filter that is true still yields 0 rows, because there are none to walk, and a selected name is
// refused because no column exists.
TEST_P(shell_dispatch, runs_queries_without_a_file)
{
    support::scratch_directory dir;
    e2e::expect_sessions(program(), dir.path(),
                         {
                             {"a constant filter walks no row", {}, "1 == 1\nexit\n", prompt + summary(0) + prompt},
                             {"a selection names no column",
                              {},
                              "select id | 1\nexit\n",
                              prompt + "Error - Invalid column: [id]\n" + prompt},
                         });
}

// Running out of input adds one line feed after the last prompt, and leaving by "exit" or "quit"
// does not. The expected texts differ in just that final "\n".
TEST_P(shell_dispatch, ends_cleanly_however_the_script_ends)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // Loading this replaces the columns of data.txt, so afterwards "id" is undefined and "x == 7"
    // finds its row.
    dir.write("other.txt", "x_n\n7\n");
    // A last line without a line end is still run, and "exit" works there too. In the blank-line
    // case "help" and two blank lines give four prompts, one before each line and one before the
    // end of input. With CRLF ends the carriage return is trimmed like a blank, so neither the
    // history entries nor the line recalled by "exec 0" contain one.
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"no exit: one line feed after the last prompt", {"data.txt"}, "help\n",
             data_loaded + prompt + help_block + prompt + "\n"},
            {"no exit and no file", {}, "list\n", prompt + "No valid columns available.\n" + prompt + "\n"},
            {"last line without a line end", {"data.txt"}, "help\nlist",
             data_loaded + prompt + help_block + prompt + data_table + prompt + "\n"},
            {"exit without a line end", {"data.txt"}, "help\nexit", data_loaded + prompt + help_block + prompt},
            {"blank lines at the end", {"data.txt"}, "help\n\n  \n",
             data_loaded + prompt + help_block + prompt + prompt + prompt + "\n"},
            {"CRLF line ends",
             {"data.txt"},
             "help\r\nload other.txt\r\nid == 2\r\nx == 7\r\nexec 0\r\nhistory\r\nquit\r\n",
             data_loaded + prompt + help_block + prompt + load_success("other.txt") + prompt +
                 undefined("id", "id == 2") + prompt + "7\n" + summary(1) + prompt + "Query: help\n" + help_block +
                 prompt + history_listing({"help", "load other.txt", "id == 2", "x == 7", "exec 0"}) + prompt},
        });
}

// Both programs get the same expected texts, so a difference between them shows up as a failure of
// one.
TABSIFT_RUN_ON_BOTH_PROGRAMS(shell_dispatch);

} // namespace
