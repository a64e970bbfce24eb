// The "load" command: which word is the file name, its two reports, and
// what a failed load leaves in place.
#include "programs.hpp"
#include "session.hpp"
#include "shell_session.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using e2e::column_table;
using e2e::info_block;
using e2e::prompt;
using e2e::session_case;
using e2e::summary;

const std::string data = "id_n|name_s\n1|a\n2|b\n";
const std::string loaded = "Successfully loaded data.txt\n";
const std::string data_table = column_table({"|00| id   | NUMBER  |\n", "|01| name | STRING  |\n"});
const std::string other_table = column_table({"|00| x | NUMBER  |\n", "|01| y | STRING  |\n", "|02| z | NUMBER  |\n"});

std::string success(const std::string& name) { return "Successfully loaded: " + name + " - Total time: <time>sec\n"; }
std::string failure(const std::string& name) { return "Failed to load: " + name + "\n"; }

// One "load" line after data.txt was loaded: its report, then the column
// table it leaves.
struct load_case {
    std::string line;
    std::string shows;
    std::string table;
};

class shell_load : public e2e::both_programs {};

TEST_P(shell_load, loads_the_second_word_and_reports_the_outcome)
{
    e2e::scratch_directory dir;
    dir.write("data.txt", data);
    dir.write("other.txt", "x_n|y_s|z_n\n7|q|8\n");
    dir.write("\"quoted.txt\"", "x_n|y_s|z_n\n7|q|8\n");
    dir.write("empty.txt", "");
    dir.write("header_only.txt", "x_n|y_s|z_n\n");
    dir.write("line_ends_only.txt", "\n\r\n\n");
    dir.write("redefined.txt", "x_n|X_s|z_n\n1|a|2\n");
    dir.write("reserved.txt", "x_n|if_n\n1|2\n");
    std::filesystem::create_directory(dir.path() + "/sub");

    const std::vector<load_case> lines = {
        {"load", "", data_table},
        {"LOAD", "", data_table},
        {"load other.txt", success("other.txt"), other_table},
        {"LoAd other.txt", success("other.txt"), other_table},
        {"loadx other.txt", success("other.txt"), other_table},
        {"load other.txt data.txt and more", success("other.txt"), other_table},
        {"load    other.txt", success("other.txt"), other_table},
        {"load\tother.txt", success("other.txt"), other_table},
        {"load \t other.txt\tdata.txt", success("other.txt"), other_table},
        {"load ./other.txt", success("./other.txt"), other_table},
        {"load \"quoted.txt\"", success("\"quoted.txt\""), other_table},
        {"load \"other.txt\"", failure("\"other.txt\""), data_table},
        {"load 'other.txt'", failure("'other.txt'"), data_table},
        {"load OTHER.TXT", failure("OTHER.TXT"), data_table},
        {"load missing.txt", failure("missing.txt"), data_table},
        {"load other .txt", failure("other"), data_table},
        {"load empty.txt", failure("empty.txt"), data_table},
        {"load header_only.txt", failure("header_only.txt"), data_table},
        {"load line_ends_only.txt", failure("line_ends_only.txt"), data_table},
        {"load sub", failure("sub"), data_table},
        // The columns before the redefined name are built, the rest stay
        // untyped.
        {"load redefined.txt", failure("redefined.txt"),
         column_table({"|00| x | NUMBER  |\n", "|01|   | UNKNOWN |\n", "|02|   | UNKNOWN |\n"})},
        {"load reserved.txt", failure("reserved.txt"),
         column_table({"|00| x | NUMBER  |\n", "|01|   | UNKNOWN |\n"})},
    };

    std::vector<session_case> cases;
    for (const load_case& l : lines) {
        cases.push_back({"line [" + l.line + "]", {"data.txt"}, l.line + "\nlist\nexit\n",
                         loaded + prompt + l.shows + prompt + l.table + prompt});
    }
    e2e::expect_sessions(program(), dir.path(), cases);
}

TEST_P(shell_load, keeps_or_replaces_the_engine_state)
{
    e2e::scratch_directory dir;
    dir.write("data.txt", data);
    dir.write("other.txt", "x_n|y_s|z_n\n7|q|8\n9|r|10\n");
    dir.write("semi.txt", "p_n;q_s\n5;e\n");
    dir.write("mixed.txt", "a_n,b_n;c_s\n1,2;x\n");
    dir.write("header_only.txt", "x_n|y_s|z_n\n");
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"a missing file changes nothing, not even the name",
             {"data.txt"},
             "load missing.txt\ninfo\nid == 2\nexit\n",
             loaded + prompt + failure("missing.txt") + prompt + info_block("data.txt", "3", "2", "6") + prompt +
                 "2|b\n" + summary(1) + prompt},
            {"a file that fails later leaves its own name",
             {"data.txt"},
             "load header_only.txt\ninfo\nexit\n",
             loaded + prompt + failure("header_only.txt") + prompt + info_block("header_only.txt", "1", "2", "2") +
                 prompt},
            {"\"load\" alone keeps the file",
             {"data.txt"},
             "load\ninfo\nexit\n",
             loaded + prompt + prompt + info_block("data.txt", "3", "2", "6") + prompt},
            {"the next query has the new columns and both delimiters stay",
             {"data.txt", "|", ";"},
             "load other.txt\ninfo\nx > 8\nselect z, x | 1\nid == 1\nexit\n",
             loaded + prompt + success("other.txt") + prompt + info_block("other.txt", "3", "3", "9", "|", ";") +
                 prompt + "9;r;10\n" + summary(1) + prompt + "7;8\n9;10\n" + summary(2) + prompt +
                 "Error: ERR201 - Undefined symbol: 'id'\tFilter: id == 1\n" + prompt},
            {"a new input delimiter acts at the next load only",
             {"data.txt"},
             "input_delimiter = ;\nlist\nid == 2\nload semi.txt\nlist\np == 5\nexit\n",
             loaded + prompt + "Input delimiter set to: ;\n" + prompt + data_table + prompt + "2|b\n" + summary(1) +
                 prompt + success("semi.txt") + prompt +
                 column_table({"|00| p | NUMBER  |\n", "|01| q | STRING  |\n"}) + prompt + "5|e\n" + summary(1) +
                 prompt},
            {"each character of the input delimiter splits",
             {},
             "input_delimiter = ,;\nload mixed.txt\nlist\n1\nexit\n",
             prompt + "Input delimiter set to: ,;\n" + prompt + success("mixed.txt") + prompt +
                 column_table({"|00| a | NUMBER  |\n", "|01| b | NUMBER  |\n", "|02| c | STRING  |\n"}) + prompt +
                 "1|2|x\n" + summary(1) + prompt},
            {"the input delimiter stays after a load",
             {},
             "input_delimiter = ;\nload semi.txt\nload semi.txt\ninfo\nexit\n",
             prompt + "Input delimiter set to: ;\n" + prompt + success("semi.txt") + prompt + success("semi.txt") +
                 prompt + info_block("semi.txt", "2", "2", "4", ";", "|") + prompt},
        });
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(shell_load);

} // namespace
