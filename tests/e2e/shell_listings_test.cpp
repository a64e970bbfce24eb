// "help", "information" and "list" in every state of the engine: no file,
// untyped columns, names around the border's width, three-digit indices,
// multibyte names, unusual delimiters and a failed reload.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using e2e::session_case;
using support::column_table;
using support::help_block;
using support::info_block;
using support::load_failure;
using support::load_success;
using support::loaded;
using support::prompt;
using support::summary;

// Shares no setup. Each test writes the files its sessions load, since the layout under test
// depends on their header lines.
class shell_listings : public support::both_programs {};

// One session asks for help on both sides of a load, so a text that depended on the loaded file
// would show up within a single run.
TEST_P(shell_listings, help_is_the_same_in_every_state)
{
    support::scratch_directory dir;
    dir.write("data.txt", "id_n|name_s\n1|a\n");
    e2e::expect_sessions(program(), dir.path(),
                         {
                             {"no file", {}, "help\nexit\n", prompt + help_block + prompt},
                             {"before and after a load",
                              {},
                              "help\nload data.txt\nhelp\nexit\n",
                              prompt + help_block + prompt + load_success("data.txt") + prompt + help_block +
                                  prompt},
                         });
}

// Column types come from the header: a name ending in _n is a NUMBER and one ending in _s a
// STRING, in either case, and the ending is not shown. A column without such an ending is UNKNOWN
// and its name is left blank. The name field is as wide as the longest name that is shown, while
// the border keeps its length.
TEST_P(shell_listings, information_and_list_describe_the_loaded_file)
{
    support::scratch_directory dir;
    // "note" has no type ending, so it is the third, unnamed row in the listing. Four lines times
    // three columns gives the 12 elements.
    dir.write("data.txt", "id_n|name_s|note\n1|a|x\n2|b|y\n3|c|z\n");
    dir.write("untyped.txt", "alpha|b\n1|2\n");
    // The width is measured without the ending: abcdefghijklm_n is 15 bytes long but its name
    // counts 13.
    dir.write("w13.txt", "abcdefghijklm_n|x_s\n1|a\n");
    dir.write("w14.txt", "settlement_day_n|city_s\n1|a\n");
    // The endings are in upper case and swapped against the two files above, so a type taken from
    // the position of the column would be wrong here.
    dir.write("w15.txt", "abcdefghijklmno_S|x_N\n1|a\n");
    // U+65E5 takes three bytes and two places on a screen; U+00FC two bytes.
    dir.write("multibyte.txt", "\xe6\x97\xa5_n|\xc3\xbc_s|ab_s\n1|a|b\n");
    // The header has two fields and the lines below it five and three. The expected count is 3
    // times 2 and not the number of fields present.
    dir.write("ragged.txt", "a_n|b_n\n1|2|3|4|5\n6|7|8\n");
    // Only readable as two columns when the tab is passed as the input delimiter at the start.
    dir.write("tab.txt", "a_n\tb_s\n1\tx\n");
    // Each character of the input delimiter splits by itself, so ",;" cuts this header into a, b
    // and c.
    dir.write("mixed.txt", "a_n,b_n;c_s\n1,2;x\n");

    const std::string no_columns = "No valid columns available.\n";
    // The arguments of a session are the file, then the input delimiter, then the output
    // delimiter, the same order in which info_block takes the last two. In the multibyte case the
    // longest name has three bytes, so the two-byte name gets one blank of padding exactly as "ab"
    // does, although it fills just one place on a screen.
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"no file: empty name, zero counts, no columns",
             {},
             "info\nlist\nexit\n",
             prompt + info_block("", "0", "0", "0") + prompt + no_columns + prompt},
            {"typed and untyped columns",
             {"data.txt"},
             "information\nlist\nexit\n",
             loaded("data.txt") + prompt + info_block("data.txt", "4", "3", "12") + prompt +
                 column_table({"|00| id   | NUMBER  |\n", "|01| name | STRING  |\n", "|02|      | UNKNOWN |\n"}) +
                 prompt},
            {"untyped columns only: name width 0",
             {"untyped.txt"},
             "list\ninfo\nexit\n",
             loaded("untyped.txt") + prompt + column_table({"|00|  | UNKNOWN |\n", "|01|  | UNKNOWN |\n"}) + prompt +
                 info_block("untyped.txt", "2", "2", "4") + prompt},
            {"longest name 13 bytes: rows narrower than the border",
             {"w13.txt"},
             "list\nexit\n",
             loaded("w13.txt") + prompt +
                 column_table({"|00| abcdefghijklm | NUMBER  |\n", "|01| x             | STRING  |\n"}) + prompt},
            {"longest name 14 bytes: rows line up with the border",
             {"w14.txt"},
             "list\nexit\n",
             loaded("w14.txt") + prompt +
                 column_table({"|00| settlement_day | NUMBER  |\n", "|01| city           | STRING  |\n"}) + prompt},
            {"longest name 15 bytes, upper-case suffixes: rows wider than the border",
             {"w15.txt"},
             "list\nexit\n",
             loaded("w15.txt") + prompt +
                 column_table({"|00| abcdefghijklmno | STRING  |\n", "|01| x               | NUMBER  |\n"}) +
                 prompt},
            {"multibyte names are padded by bytes",
             {"multibyte.txt"},
             "list\nexit\n",
             loaded("multibyte.txt") + prompt +
                 column_table({"|00| \xe6\x97\xa5 | NUMBER  |\n", "|01| \xc3\xbc  | STRING  |\n",
                               "|02| ab  | STRING  |\n"}) +
                 prompt},
            {"elements is rows times columns, whatever the rows hold",
             {"ragged.txt"},
             "info\nexit\n",
             loaded("ragged.txt") + prompt + info_block("ragged.txt", "3", "2", "6") + prompt},
            {"a tab and a multi-character delimiter are shown as stored",
             {"tab.txt", "\t", "<->"},
             "info\nlist\nexit\n",
             loaded("tab.txt") + prompt + info_block("tab.txt", "2", "2", "4", "\t", "<->") + prompt +
                 column_table({"|00| a | NUMBER  |\n", "|01| b | STRING  |\n"}) + prompt},
            {"a set of input delimiters is shown whole",
             {"mixed.txt", ",;", ", "},
             "info\nexit\n",
             loaded("mixed.txt") + prompt + info_block("mixed.txt", "2", "3", "6", ",;", ", ") + prompt},
        });
}

// Covers the point where the index needs more room than its two padded digits: the row for column
// 100 becomes one character wider than the others.
TEST_P(shell_listings, show_three_digit_indices_from_column_100)
{
    support::scratch_directory dir;
    std::string header;
    std::string row;
    std::vector<std::string> rows;
    // Inclusive of 100, which makes 101 columns. The header, the single data line and the expected
    // rows are built side by side so that they cannot disagree on the count.
    for (int i = 0; i <= 100; ++i) {
        const std::string name = "c" + std::to_string(i);
        // The separator goes before each field but the first. One at the end of the line would
        // stand for a further, empty column.
        header += (i ? "|" : "") + name + "_n";
        row += (i ? "|" : "") + std::to_string(i);
        const std::string index = i < 10 ? "0" + std::to_string(i) : std::to_string(i);
        // The longest name is c100 with 4 bytes, so c9 gets two blanks and c100 none. The
        // subtraction is unsigned: raising the loop bound to 1000 would make it wrap for c1000, so
        // the 4 has to grow with the bound.
        rows.push_back("|" + index + "| " + name + std::string(4 - name.size(), ' ') + " | NUMBER  |\n");
    }
    dir.write("wide.txt", header + "\n" + row + "\n");
    // Checks the rows built above against fixed texts before they serve as expectations. A mistake
    // in the loop stops the test here and does not look like a fault of the program.
    ASSERT_EQ(rows[9], "|09| c9   | NUMBER  |\n");
    ASSERT_EQ(rows[100], "|100| c100 | NUMBER  |\n");

    // Two lines, the header and one row of data, times 101 columns gives 202.
    e2e::expect_sessions(program(), dir.path(),
                         {
                             {"101 columns",
                              {"wide.txt"},
                              "list\ninfo\nexit\n",
                              loaded("wide.txt") + prompt + column_table(rows) + prompt +
                                  info_block("wide.txt", "2", "101", "202") + prompt},
                         });
}

// A load that fails after reading the header still changes part of what is shown: the file name
// and the row count are new, while the columns remain those of the last successful load.
TEST_P(shell_listings, describe_two_files_after_a_failed_reload)
{
    support::scratch_directory dir;
    dir.write("data.txt", "id_n|name_s|note\n1|a|x\n2|b|y\n3|c|z\n");
    // Has no data line, so loading it fails. Its five columns differ from the three of data.txt,
    // which makes it visible whose columns are counted afterwards.
    dir.write("header_only.txt", "p_n|q_n|r_n|s_n|t_n\n");
    // The table expected both for the first file and after the failed load, since the columns do
    // not change between them.
    const std::string data_table =
        column_table({"|00| id   | NUMBER  |\n", "|01| name | STRING  |\n", "|02|      | UNKNOWN |\n"});
    // One row from the new file times three columns from the old one gives 3 elements. "id > 0" is
    // still a valid query because the column id is known, but it matches nothing, as the data rows
    // of the first file are gone. With no earlier file the column count stays 0, and so does the
    // product.
    e2e::expect_sessions(
        program(), dir.path(),
        {
            {"the new name and rows beside the previous columns",
             {"data.txt"},
             "load header_only.txt\ninfo\nlist\nid > 0\nexit\n",
             loaded("data.txt") + prompt + load_failure("header_only.txt") + prompt +
                 info_block("header_only.txt", "1", "3", "3") + prompt + data_table + prompt + summary(0) + prompt},
            {"with no file before it",
             {},
             "load header_only.txt\ninfo\nlist\nexit\n",
             prompt + load_failure("header_only.txt") + prompt + info_block("header_only.txt", "1", "0", "0") +
                 prompt + "No valid columns available.\n" + prompt},
        });
}

// Each listing, including the one after a failed load, is thereby required of both programs alike.
TABSIFT_RUN_ON_BOTH_PROGRAMS(shell_listings);

} // namespace
