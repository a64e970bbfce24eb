// The "load" command: which word is the file name, its two reports, and
// what a failed load leaves in place.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using e2e::data;
using e2e::data_loaded;
using e2e::data_table;
using e2e::session_case;
using support::column_table;
using support::info_block;
using support::input_delimiter_set;
using support::load_failure;
using support::load_success;
using support::prompt;
using support::summary;
using support::undefined;

// Scripted sessions are fed to the shell and everything it prints is compared with the expected
// text, which pins how a load line is split, what it reports and what it leaves behind. The first
// test builds one session from each row of a table: start on data.txt, send the line, then list
// the columns. The second writes its sessions out whole, because it follows the state through
// several commands. Both fill a scratch directory before running, and the scripts name the files
// relative to it.
const std::string other_table = column_table({"|00| x | NUMBER  |\n", "|01| y | STRING  |\n", "|02| z | NUMBER  |\n"});

// One "load" line after data.txt was data_loaded: its report, then the column
// table it leaves.
struct load_case {
    // Held without its line end, which the session builder adds. It also appears in the case
    // title, in brackets so that spaces at either end would show.
    std::string line;
    // Empty when the line prints no report at all, as a bare "load" does.
    std::string shows;
    // Equal to data_table when the columns of data.txt must survive.
    std::string table;
};

class shell_load : public support::both_programs {};

TEST_P(shell_load, loads_the_second_word_and_reports_the_outcome)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    dir.write("other.txt", "x_n|y_s|z_n\n7|q|8\n");
    // The quotes are part of this file's name. Loading it with quotes works, while "other.txt" in
    // quotes fails, so the shell does not strip them.
    dir.write("\"quoted.txt\"", "x_n|y_s|z_n\n7|q|8\n");
    dir.write("empty.txt", "");
    dir.write("header_only.txt", "x_n|y_s|z_n\n");
    dir.write("line_ends_only.txt", "\n\r\n\n");
    // X_s clashes with x_n because names are compared without regard to case. The data row is
    // needed, since a file with fewer than two rows fails before its header is read.
    dir.write("redefined.txt", "x_n|X_s|z_n\n1|a|2\n");
    dir.write("reserved.txt", "x_n|if_n\n1|2\n");
    std::filesystem::create_directory(dir.path() + "/sub");

    // The file name is the second word, split at runs of spaces and tabs, and later words are
    // ignored: "load other .txt" looks for "other". Only the command word ignores case, so
    // OTHER.TXT is not found. "loadx" loads too, so text after "load" in the first word does no
    // harm.
    const std::vector<load_case> lines = {
        {"load", "", data_table},
        {"LOAD", "", data_table},
        {"load other.txt", load_success("other.txt"), other_table},
        {"LoAd other.txt", load_success("other.txt"), other_table},
        {"loadx other.txt", load_success("other.txt"), other_table},
        {"load other.txt data.txt and more", load_success("other.txt"), other_table},
        {"load    other.txt", load_success("other.txt"), other_table},
        {"load\tother.txt", load_success("other.txt"), other_table},
        {"load \t other.txt\tdata.txt", load_success("other.txt"), other_table},
        {"load ./other.txt", load_success("./other.txt"), other_table},
        {"load \"quoted.txt\"", load_success("\"quoted.txt\""), other_table},
        {"load \"other.txt\"", load_failure("\"other.txt\""), data_table},
        {"load 'other.txt'", load_failure("'other.txt'"), data_table},
        {"load OTHER.TXT", load_failure("OTHER.TXT"), data_table},
        {"load missing.txt", load_failure("missing.txt"), data_table},
        {"load other .txt", load_failure("other"), data_table},
        {"load empty.txt", load_failure("empty.txt"), data_table},
        {"load header_only.txt", load_failure("header_only.txt"), data_table},
        {"load line_ends_only.txt", load_failure("line_ends_only.txt"), data_table},
        {"load sub", load_failure("sub"), data_table},
        // The columns before the redefined name are built, the rest stay
        // untyped.
        {"load redefined.txt", load_failure("redefined.txt"),
         column_table({"|00| x | NUMBER  |\n", "|01|   | UNKNOWN |\n", "|02|   | UNKNOWN |\n"})},
        {"load reserved.txt", load_failure("reserved.txt"),
         column_table({"|00| x | NUMBER  |\n", "|01|   | UNKNOWN |\n"})},
    };

    std::vector<session_case> cases;
    for (const load_case& l : lines) {
        // Three input lines give three prompts, and exit prints nothing after the last. For a bare
        // "load" the report is empty, so two prompts stand side by side before the table.
        cases.push_back({"line [" + l.line + "]", {"data.txt"}, l.line + "\nlist\nexit\n",
                         data_loaded + prompt + l.shows + prompt + l.table + prompt});
    }
    e2e::expect_sessions(program(), dir.path(), cases);
}

// Commands after each load probe what it left: info shows the name, counts and delimiters, and a
// filter shows which rows and column names are in force.
TEST_P(shell_load, keeps_or_replaces_the_engine_state)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    dir.write("other.txt", "x_n|y_s|z_n\n7|q|8\n9|r|10\n");
    dir.write("semi.txt", "p_n;q_s\n5;e\n");
    dir.write("mixed.txt", "a_n,b_n;c_s\n1,2;x\n");
    // Three names here against two in data.txt. After this load fails, info reports 1 row, 2
    // columns and 2 elements: the row is the new header, but the columns are still the old ones.
    dir.write("header_only.txt", "x_n|y_s|z_n\n");
    // Row counts include the header, so other.txt has 3 rows and 3 times 3 elements. The arguments
    // are the file, the input delimiter and the output delimiter. The filter "1" is true for every
    // data row, and "select z, x" still prints x before z, in column order.
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"a missing file changes nothing, not even the name",
             {"data.txt"},
             "load missing.txt\ninfo\nid == 2\nexit\n",
             data_loaded + prompt + load_failure("missing.txt") + prompt + info_block("data.txt", "3", "2", "6") +
                 prompt + "2|b\n" + summary(1) + prompt},
            {"a file that fails later leaves its own name",
             {"data.txt"},
             "load header_only.txt\ninfo\nexit\n",
             data_loaded + prompt + load_failure("header_only.txt") + prompt +
                 info_block("header_only.txt", "1", "2", "2") + prompt},
            {"\"load\" alone keeps the file",
             {"data.txt"},
             "load\ninfo\nexit\n",
             data_loaded + prompt + prompt + info_block("data.txt", "3", "2", "6") + prompt},
            {"the next query has the new columns and both delimiters stay",
             {"data.txt", "|", ";"},
             "load other.txt\ninfo\nx > 8\nselect z, x | 1\nid == 1\nexit\n",
             data_loaded + prompt + load_success("other.txt") + prompt +
                 info_block("other.txt", "3", "3", "9", "|", ";") + prompt + "9;r;10\n" + summary(1) + prompt +
                 "7;8\n9;10\n" + summary(2) + prompt + undefined("id", "id == 1") + prompt},
            {"a new input delimiter acts at the next load only",
             {"data.txt"},
             "input_delimiter = ;\nlist\nid == 2\nload semi.txt\nlist\np == 5\nexit\n",
             data_loaded + prompt + input_delimiter_set(";") + prompt + data_table + prompt + "2|b\n" + summary(1) +
                 prompt + load_success("semi.txt") + prompt +
                 column_table({"|00| p | NUMBER  |\n", "|01| q | STRING  |\n"}) + prompt + "5|e\n" + summary(1) +
                 prompt},
            {"each character of the input delimiter splits",
             {},
             "input_delimiter = ,;\nload mixed.txt\nlist\n1\nexit\n",
             prompt + input_delimiter_set(",;") + prompt + load_success("mixed.txt") + prompt +
                 column_table({"|00| a | NUMBER  |\n", "|01| b | NUMBER  |\n", "|02| c | STRING  |\n"}) + prompt +
                 "1|2|x\n" + summary(1) + prompt},
            {"the input delimiter stays after a load",
             {},
             "input_delimiter = ;\nload semi.txt\nload semi.txt\ninfo\nexit\n",
             prompt + input_delimiter_set(";") + prompt + load_success("semi.txt") + prompt +
                 load_success("semi.txt") + prompt + info_block("semi.txt", "2", "2", "4", ";", "|") + prompt},
        });
}

// A TEST_P body runs only through an instantiation, which this line supplies.
TABSIFT_RUN_ON_BOTH_PROGRAMS(shell_load);

} // namespace
