// "history" and "exec": which lines are entries, how they are numbered, and
// every way of naming an entry again.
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
using support::input_delimiter_set;
using support::load_success;
using support::output_delimiter_set;
using support::prompt;
using support::summary;
using support::undefined;

// For runs of lines that print nothing. A run of n such lines needs n + 1 prompts, the last one
// standing before the line that follows. Zero or less gives an empty text.
std::string prompts(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += prompt;
    return text;
}

// The history belongs to a session and not to this fixture, so each case below starts counting at
// entry 0 again.
class shell_history : public support::both_programs {};

// Entries are numbered from 0 in the order typed, and listing them does not change them. Each
// expected listing therefore comes out the same when "history" is given twice.
TEST_P(shell_history, lists_the_entries_without_its_own_lines)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // An empty history still prints its count line. The listings here are mostly written out in
    // full, so the layout is checked without going through history_listing.
    const std::string none = "Number of queries: 0\n";
    // A line is compared with the last entry only, after trimming and with case kept. "  help "
    // after "help" adds nothing though it still runs, "HELP" adds an entry, and so does a "help"
    // that comes after "list". A blank line prints another prompt but is no entry. In the last
    // case "exec 9" and "|||" print nothing, which gives three prompts in a row before the
    // listing, yet both are listed.
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"first line", {"data.txt"}, "history\nhistory\nexit\n",
             data_loaded + prompt + none + prompt + none + prompt},
            {"three lines, listed twice the same",
             {"data.txt"},
             "help\nlist\nid == 2\nhistory\nhistory\nexit\n",
             data_loaded + prompt + help_block + prompt + data_table + prompt + "2|b\n" + summary(1) + prompt +
                 "00 help\n01 list\n02 id == 2\nNumber of queries: 3\n" + prompt +
                 "00 help\n01 list\n02 id == 2\nNumber of queries: 3\n" + prompt},
            {"HISTORY in capitals is the same command",
             {"data.txt"},
             "help\nHISTORY\nHiStOrY\nexit\n",
             data_loaded + prompt + help_block + prompt + "00 help\nNumber of queries: 1\n" + prompt +
                 "00 help\nNumber of queries: 1\n" + prompt},
            {"a repeat straight after is stored once",
             {"data.txt"},
             "help\nhelp\n  help \nhistory\nexit\n",
             data_loaded + prompt + help_block + prompt + help_block + prompt + help_block + prompt +
                 "00 help\nNumber of queries: 1\n" + prompt},
            {"the same text in another case is stored twice",
             {"data.txt"},
             "help\nHELP\nhistory\nexit\n",
             data_loaded + prompt + help_block + prompt + help_block + prompt +
                 "00 help\n01 HELP\nNumber of queries: 2\n" + prompt},
            {"a repeat with a line between is stored twice",
             {"data.txt"},
             "help\n\nlist\nhelp\nhistory\nexit\n",
             data_loaded + prompt + help_block + prompt + prompt + data_table + prompt + help_block + prompt +
                 "00 help\n01 list\n02 help\nNumber of queries: 3\n" + prompt},
            // The "history" line is gone again, so the next line is compared
            // with the entry before it.
            {"a repeat across a history line is stored once",
             {"data.txt"},
             "help\nhistory\nhelp\nhistory\nexit\n",
             data_loaded + prompt + help_block + prompt + "00 help\nNumber of queries: 1\n" + prompt + help_block +
                 prompt + "00 help\nNumber of queries: 1\n" + prompt},
            {"failing lines are entries",
             {"data.txt"},
             "nosuch > 1\nselect nosuch | 1\nexec 9\n|||\nhistory\nexit\n",
             data_loaded + prompt + undefined("nosuch", "nosuch > 1") + prompt + "Error - Invalid column: [nosuch]\n" +
                 prompt + prompt + prompt + history_listing({"nosuch > 1", "select nosuch | 1", "exec 9", "|||"}) +
                 prompt},
        });
}

// Two digits are a minimum width and not a limit, so the cases cross from 09 to 10 and then reach
// 100.
TEST_P(shell_history, numbers_entries_with_at_least_two_digits)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);

    // Failed recalls write nothing, so they make quiet distinct entries.
    std::string eleven;
    // The bound is inclusive: x0 to x10 makes eleven lines. They must differ from their
    // neighbours, since an immediate repeat would not be stored and the numbering would fall
    // short.
    for (int i = 0; i <= 10; ++i)
        eleven += "exec x" + std::to_string(i) + "\n";
    // Written out by hand to pin the padding: index 9 is shown as "09" and index 10 without a
    // zero.
    const std::string eleven_listed = "00 exec x0\n01 exec x1\n02 exec x2\n03 exec x3\n04 exec x4\n05 exec x5\n"
                                      "06 exec x6\n07 exec x7\n08 exec x8\n09 exec x9\n10 exec x10\n"
                                      "Number of queries: 11\n";

    std::string hundred_and_one;
    std::vector<std::string> entries;
    // The script and the expected entries grow together from the same text, so position i in the
    // vector is the index the program should give that line.
    for (int i = 0; i < 100; ++i) {
        entries.push_back("exec x" + std::to_string(i));
        hundred_and_one += entries.back() + "\n";
    }
    // The hundred lines before it hold indices 0 to 99, so this one gets 100. It is a command that
    // prints, which makes its recall visible.
    entries.push_back("help");
    hundred_and_one += "help\n";

    // Eleven silent lines need twelve prompts, the twelfth standing before "history". In the
    // second case the "history" line leaves no entry behind, and the "exec 100" line takes index
    // 101 for itself, so 100 still names "help".
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"eleven entries", {"data.txt"}, eleven + "history\nexit\n",
             data_loaded + prompts(12) + eleven_listed + prompt},
            {"a hundred and one entries, the last one recalled by its number",
             {"data.txt"},
             hundred_and_one + "history\nexec 100\nexit\n",
             data_loaded + prompts(100) + prompt + help_block + prompt + history_listing(entries) + prompt +
                 "Query: help\n" + help_block + prompt},
        });
}

// Three entries (help, list, a query) and then one "exec" line: what it
// prints, then the history it leaves.
struct exec_case {
    // Becomes entry 3, because the setup lines fill 0 to 2.
    std::string line;
    // An empty text stands for a refused recall: no echo and no message.
    std::string shows;
};

// The index is the second word of the line. It must be set off from the first by at least one
// blank, so "exec2" fails, while the rest of the first word is ignored and "execute 2" works. The
// second word must be digits throughout, with at most one plus sign before them. Anything after it
// is ignored, as in "exec 2 and more words".
TEST_P(shell_history, exec_names_an_entry_by_an_unsigned_32_bit_index)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // Three lines with three different outputs, so that the output alone tells which entry was
    // recalled.
    const std::string setup = "help\nlist\nid == 2\n";
    // Ends without a prompt. The loop below adds the one that stands before the "exec" line.
    const std::string setup_out =
        data_loaded + prompt + help_block + prompt + data_table + prompt + "2|b\n" + summary(1);
    // A recall first echoes the entry after "Query: " and then prints whatever the entry prints
    // when run.
    const std::string query_2 = "Query: id == 2\n2|b\n" + summary(1);

    // The value is limited and the number of digits is not: a long run of zeros before the 2 is
    // accepted. 4294967298 is 2 to the power 32 plus 2, and 18446744073709551618 is 2 to the power
    // 64 plus 2, so a parser that dropped the high bits would run entry 2. The "exec" line is
    // stored before its index is looked up, which is why 3 is a valid index here and 4 is not.
    const std::vector<exec_case> lines = {
        {"exec", ""},
        {"exec2", ""},
        {"EXEC0", ""},
        {"exec 2", query_2},
        {"exec   2", query_2},
        {"exec\t2", query_2},
        {"exec \t \t2", query_2},
        {"exec 2 and more words", query_2},
        {"exec 2\t1", query_2},
        {"exec +2", query_2},
        {"exec 0002", query_2},
        {"exec +0002", query_2},
        {"exec 000000000000000000000000000002", query_2},
        {"EXEC 2", query_2},
        {"ExEc 2", query_2},
        {"execute 2", query_2},
        {"exec 0", "Query: help\n" + help_block},
        {"execute 0", "Query: help\n" + help_block},
        {"exec 00", "Query: help\n" + help_block},
        {"exec 1", "Query: list\n" + data_table},
        {"exec -2", ""},
        {"exec -0", ""},
        {"exec ++2", ""},
        {"exec +", ""},
        {"exec 2.0", ""},
        {"exec 2.", ""},
        {"exec .2", ""},
        {"exec 2e0", ""},
        {"exec 0x2", ""},
        {"exec 2x", ""},
        {"exec two", ""},
        {"exec 2,", ""},
        // Four entries with the "exec" line itself.
        {"exec 4", ""},
        {"exec 5", ""},
        // Past the 32-bit range, also where wrapping would name entry 2.
        {"exec 4294967295", ""},
        {"exec 4294967296", ""},
        {"exec 4294967298", ""},
        {"exec 18446744073709551618", ""},
        {"exec 99999999999999999999999999999999", ""},
        // The highest index names the "exec" line itself: it runs as a
        // query, and nothing recalls a second time.
        {"exec 3", "Query: exec 3\n" + undefined("exec", "exec 3")},
        {"exec +3", "Query: exec +3\n" + undefined("exec", "exec +3")},
    };

    std::vector<session_case> cases;
    for (const exec_case& l : lines) {
        // The line is expected as the fourth entry whether or not its recall worked, and the
        // recalled text is not added as a fifth. No row has blanks at its ends, so the stored text
        // equals the typed one, inner tabs included.
        cases.push_back({"line [" + l.line + "]", {"data.txt"}, setup + l.line + "\nhistory\nexit\n",
                         setup_out + prompt + l.shows + prompt +
                             history_listing({"help", "list", "id == 2", l.line}) + prompt});
    }
    e2e::expect_sessions(program(), dir.path(), cases);
}

// A recalled line takes effect as if it had been typed, state changes included, but the history
// gains only the "exec" line that named it.
TEST_P(shell_history, exec_runs_the_recalled_line_as_the_command_it_is)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // Split at "|" this has two columns and x exists. Split at "," each line is one field, and no
    // column is called x.
    dir.write("other.txt", "x_n|y_s\n7|q\n");
    const std::string other_loaded = load_success("other.txt");
    // The five lines of the first script take indices 0 to 4, the four recalls 5 to 8, and "x ==
    // 7" becomes 9, which "exec 9" then names. "exec 0" loads other.txt with the "," that was set
    // earlier, so "x == 7" fails even though the file has an x when split at "|". In the second
    // case the repeated "exec 0" is not stored again, but entry 0 keeps its place and runs both
    // times.
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"load, delimiter commands and information, each echoed first",
             {"data.txt"},
             "load other.txt\noutput_delimiter = ;\ninput_delimiter = ,\ninfo\nload data.txt\n"
             "exec 0\nexec 1\nexec 2\nexec 3\nx == 7\nexec 9\nexec 5\nhistory\nexit\n",
             data_loaded + prompt + other_loaded + prompt + output_delimiter_set(";") + prompt +
                 input_delimiter_set(",") + prompt + info_block("other.txt", "2", "2", "4", ",", ";") + prompt +
                 load_success("data.txt") + prompt + "Query: load other.txt\n" +
                 other_loaded + prompt + "Query: output_delimiter = ;\n" + output_delimiter_set(";") + prompt +
                 "Query: input_delimiter = ,\n" + input_delimiter_set(",") + prompt + "Query: info\n" +
                 // other.txt again, now split at "," into one column.
                 info_block("other.txt", "2", "1", "2", ",", ";") + prompt + undefined("x", "x == 7") + prompt +
                 // Entry 9 is "x == 7"; entry 5 is "exec 0", which runs as a
                 // query and recalls nothing.
                 "Query: x == 7\n" + undefined("x", "x == 7") + prompt + "Query: exec 0\n" +
                 undefined("exec", "exec 0") + prompt +
                 history_listing({"load other.txt", "output_delimiter = ;", "input_delimiter = ,", "info",
                                  "load data.txt", "exec 0", "exec 1", "exec 2", "exec 3", "x == 7", "exec 9",
                                  "exec 5"}) +
                 prompt},
            {"the same exec line twice runs the entry twice and is stored once",
             {"data.txt"},
             "id == 1\nexec 0\nexec 0\nhistory\nexit\n",
             data_loaded + prompt + "1|a\n" + summary(1) + prompt + "Query: id == 1\n1|a\n" + summary(1) + prompt +
                 "Query: id == 1\n1|a\n" + summary(1) + prompt + history_listing({"id == 1", "exec 0"}) + prompt},
            {"a recalled select and count query",
             {"data.txt"},
             "select name | id > 0\ncount | id > 0\nexec 0\nexec 1\nexit\n",
             data_loaded + prompt + "a\nb\n" + summary(2) + prompt + summary(2) + prompt +
                 "Query: select name | id > 0\na\nb\n" + summary(2) + prompt + "Query: count | id > 0\n" +
                 summary(2) + prompt},
        });
}

// The instantiation must come after the fixture class it names.
TABSIFT_RUN_ON_BOTH_PROGRAMS(shell_history);

} // namespace
