// Hostile inputs on both programs: files, command lines and query lines
// made to break a loader, a parser or a shell. Each session runs under a
// deadline, so that a hang fails the test instead of stalling it.
#include "support/expected_text.hpp"
#include "support/live_program.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using support::both_programs;
using support::column_table;
using support::info_block;
using support::live_program;
using support::load_failure;
using support::load_success;
using support::loaded;
using support::mask_times;
using support::outcome;
using support::prompt;
using support::run_program;
using support::startup_failure;
using support::summary;

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, which is left out. The length is passed because a string
    // built from the pointer alone would end at the first embedded NUL.
    return std::string(text, N - 1);
}

// Adds nothing to its base, which supplies program(); it gives these tests a suite of their own.
class hostile : public both_programs {};

// Bytes that are not valid UTF-8, and NULs, must come back unchanged from a file name, a field, a
// column name and a typed query.
TEST_P(hostile, file_bytes_are_fields_whatever_they_are)
{
    support::scratch_directory dir;
    const std::string name = "bytes\xff\xfe.txt";
    // These rows need bytes(): as a plain literal the content would end after "1|a", at the first
    // NUL. The names file below has no NUL and can do without.
    dir.write(name, bytes("id_n|text_s|raw_s\n"
                          "1|a\0b|\xff\xfe\n"
                          "2|\xc3\x28|\0\n"
                          "3|ok|\x80\xbf\n"));
    dir.write("names.txt", "n\xffm_n|\xc3\x28_s\n5|x\n");

    const outcome got = run_program(program(), {name},
                                    "count | id > 0\n"
                                    "select text, raw | id == 1\n"
                                    "text == 'ok'\n"
                                    "load names.txt\n"
                                    "list\n"
                                    "select n\xffm | 1\n"
                                    "exit\n",
                                    dir.path());
    // The expected row needs bytes() too, or the comparison text would lose all that follows the
    // NUL in "a\0b".
    EXPECT_EQ(mask_times(got.out), loaded(name) + prompt + summary(3) + prompt + bytes("a\0b|\xff\xfe\n") +
                                       summary(1) + prompt + "3|ok|\x80\xbf\n" + summary(1) + prompt +
                                       load_success("names.txt") + prompt +
                                       column_table({"|00| n\xffm | NUMBER  |\n", "|01| \xc3\x28  | STRING  |\n"}) +
                                       prompt + "5\n" + summary(1) + prompt);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.exit_code, 0);
}

// Each name is tried twice. At start-up a failed load ends the program with status 1 and nothing
// on standard output; at the prompt the session reports it, goes on and exits with 0.
TEST_P(hostile, names_that_are_no_regular_file_fail_to_load_without_blocking)
{
    support::scratch_directory dir;
    dir.write("data.txt", "id_n|name_s\n1|a\n2|b\n");
    ASSERT_EQ(::mkdir((dir.path() + "/folder").c_str(), 0755), 0);
    // Nothing opens the writing end, so an ordinary blocking open for reading would wait here for
    // good.
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);

    for (const std::string name : {"folder", "/dev/null", "fifo"}) {
        SCOPED_TRACE(name);
        const outcome at_start = run_program(program(), {name}, "exit\n", dir.path());
        EXPECT_EQ(at_start.out, "");
        EXPECT_EQ(at_start.err, startup_failure(name));
        EXPECT_EQ(at_start.exit_code, 1);

        // The name is taken, the rows are gone, the columns stay.
        const outcome at_prompt = run_program(program(), {"data.txt"},
                                              "load " + name + "\ninfo\ncount | id > 0\nlist\nexit\n", dir.path());
        // The three figures are rows, columns and their product. With the rows gone and two
        // columns kept they are 0, 2 and 0, and the count finds nothing.
        EXPECT_EQ(mask_times(at_prompt.out),
                  loaded("data.txt") + prompt + load_failure(name) + prompt + info_block(name, "0", "2", "0") + prompt +
                      summary(0) + prompt + column_table({"|00| id   | NUMBER  |\n", "|01| name | STRING  |\n"}) +
                      prompt);
        EXPECT_EQ(at_prompt.exit_code, 0);
    }
}

// One file's bytes and the outcome they must have. The session output is compared only when the
// file loads; a refused file is held to the start-up error and status 1 instead.
struct small_file_case {
    const char* title;
    std::string bytes;
    bool loads;
    std::string session_output; // after the start-up report, for "info\nlist\n1\nexit\n"
};

TEST_P(hostile, files_of_line_ends_delimiters_or_one_byte)
{
    support::scratch_directory dir;
    // The refused files all have fewer than two rows: line ends alone give none, and "x", "|" and
    // "|||||\n" give one. The last case has two, each a single run of delimiters and so two empty
    // fields: 2 rows by 2 columns make 4 fields, and the filter "1" prints the one data row as
    // "|".
    const std::vector<small_file_case> cases = {
        {"only line ends", "\n\r\n\r\r\n\n\n", false, ""},
        {"one line feed", "\n", false, ""},
        {"one byte", "x", false, ""},
        {"one delimiter", "|", false, ""},
        {"one line of delimiters", "|||||\n", false, ""},
        {"two lines of delimiters: two unnamed columns, rows of two empty fields", "||||\n|\n", true,
         prompt + info_block("file.txt", "2", "2", "4") + prompt +
             column_table({"|00|  | UNKNOWN |\n", "|01|  | UNKNOWN |\n"}) + prompt + "|\n" + summary(1) + prompt},
    };
    for (const small_file_case& c : cases) {
        SCOPED_TRACE(c.title);
        dir.write("file.txt", c.bytes);
        const outcome got = run_program(program(), {"file.txt"}, "info\nlist\n1\nexit\n", dir.path());
        if (c.loads) {
            EXPECT_EQ(mask_times(got.out), loaded("file.txt") + c.session_output);
            EXPECT_EQ(got.err, "");
            EXPECT_EQ(got.exit_code, 0);
        } else {
            EXPECT_EQ(got.out, "");
            EXPECT_EQ(got.err, startup_failure("file.txt"));
            EXPECT_EQ(got.exit_code, 1);
        }
    }
}

// The same 104857600 bytes serve twice: as a whole file, which fails for want of a second row, and
// as one field among ordinary ones, which must load and be searched.
TEST_P(hostile, a_line_of_100_megabytes)
{
    support::scratch_directory dir;
    const std::string big(100u << 20, 'y');
    dir.write("one_line.txt", big);
    dir.write("big_field.txt", "s_s|n_n\n" + big + "|7\n8|9\n");

    const outcome alone = run_program(program(), {"one_line.txt"}, "exit\n", dir.path());
    EXPECT_EQ(alone.err, startup_failure("one_line.txt"));
    EXPECT_EQ(alone.exit_code, 1);

    // The long field starts with 'y' but is not equal to it, so the second count must be 0; a
    // comparison of the first byte or a prefix would give 1. The last query keeps only the long
    // row, since the other row's string is '8'.
    const outcome got = run_program(program(), {"big_field.txt"},
                                    "count | n == 7\ncount | s == 'y'\nselect n | s != '8'\nexit\n", dir.path());
    EXPECT_EQ(mask_times(got.out), loaded("big_field.txt") + prompt + summary(1) + prompt + summary(0) + prompt +
                                       "7\n" + summary(1) + prompt);
    EXPECT_EQ(got.exit_code, 0);
}

// Every column holds its own index as its value, so that a query on a few of them shows whether
// names and fields still line up.
TEST_P(hostile, a_header_of_100000_columns_and_its_listing)
{
    support::scratch_directory dir;
    const int columns = 100000;
    std::string header, row;
    std::vector<std::string> listed;
    for (int i = 0; i < columns; ++i) {
        const std::string name = "c" + std::to_string(i);
        header += (i ? "|" : "") + name + "_n";
        row += (i ? "|" : "") + std::to_string(i);
        const std::string index = std::to_string(i);
        // The index has at least two digits and the name is padded to six characters, the length
        // of "c99999": column 7 is listed as "|07| c7     | NUMBER  |". With more than 100000
        // columns a name would be longer than six, and the unsigned subtraction would wrap to a
        // huge count.
        listed.push_back("|" + std::string(index.size() == 1 ? "0" : "") + index + "| " + name +
                         std::string(6 - name.size(), ' ') + " | NUMBER  |\n");
    }
    const std::string listing = column_table(listed);
    dir.write("wide.txt", header + "\n" + row + "\n");

    // The last, first and a middle column are tested together; one misplaced field among them
    // would make the count 0.
    const outcome got = run_program(program(), {"wide.txt"},
                                    "list\ncount | c99999 == 99999 and c0 == 0 and c54321 == 54321\ninfo\nexit\n",
                                    dir.path());
    // The row figure includes the header: 2 rows of 100000 columns give 200000 fields.
    EXPECT_EQ(mask_times(got.out), loaded("wide.txt") + prompt + listing + prompt + summary(1) + prompt +
                                       info_block("wide.txt", "2", "100000", "200000") + prompt);
    EXPECT_EQ(got.exit_code, 0);
}

TEST_P(hostile, query_lines_of_a_megabyte)
{
    support::scratch_directory dir;
    dir.write("data.txt", "id_n|name_s\n1|a\n2|b\n");
    const std::string mega(1u << 20, 'q');
    const std::string blanks(1u << 20, ' ');

    // The leading blank belongs to the filter: the program echoes everything after the bar, so the
    // blank appears again in the expected error.
    const std::string unknown_name = " " + mega + " > 1";
    const outcome got = run_program(program(), {"data.txt"},
                                    blanks + "count | id == 2" + blanks + "\n" +                 // blanks around
                                        "count | name == '" + mega + "' or id == 1\n" +          // a long literal
                                        "select " + mega + " | 1\n" +                            // a long name
                                        "count |" + unknown_name + "\n" +                        // an unknown symbol
                                        "count | id > 0\nexit\n",
                                    dir.path());
    const std::string out = mask_times(got.out);
    // The wording of the compile error is left open. Only what comes before and after it is fixed,
    // and the output is checked from both ends.
    const std::string before_error = loaded("data.txt") + prompt + summary(1) + prompt + summary(1) + prompt +
                                     "Error - Invalid column: [" + mega + "]\n" + prompt + "Error: ";
    const std::string after_error = "\tFilter: " + unknown_name + "\n" + prompt + summary(2) + prompt;
    // Asserted first because the subtraction below would wrap on shorter output. Being strictly
    // greater also means that the error has some text.
    ASSERT_GT(out.size(), before_error.size() + after_error.size());
    EXPECT_EQ(out.substr(0, before_error.size()), before_error);
    EXPECT_EQ(out.substr(out.size() - after_error.size()), after_error);
    // The first line end after "Error: " must be the one that closes the filter echo. The echo
    // starts where after_error does, and "\tFilter: " is 9 bytes, so that line end lies 9 plus the
    // filter's length further on.
    EXPECT_EQ(out.find('\n', before_error.size()), out.size() - after_error.size() + unknown_name.size() + 9)
        << "the compile error is one line";
    EXPECT_EQ(got.exit_code, 0);
}

// A parser that recurses once per level could run out of stack here. Each filter must instead give
// an error, after which the next query in the same session still finds both rows.
TEST_P(hostile, filters_nested_100000_levels_deep_are_refused)
{
    support::scratch_directory dir;
    dir.write("data.txt", "id_n|name_s\n1|a\n2|b\n");
    const int depth = 100000;
    // Repeats the opening and closing text depth times around the inner one: at a depth of 3,
    // "abs(", "id" and ")" would give "abs(abs(abs(id)))".
    const auto nest = [&](const std::string& open, const std::string& inner, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // A chain of operators is as deep as it is long; the library's limit on
    // that depth is 10,000.
    std::string long_chain = "id == 1";
    // With the first term this makes 20000 comparisons, twice the limit.
    for (int i = 1; i < 20000; ++i)
        long_chain += " or id == 1";
    const std::vector<std::string> filters = {
        nest("(", "id", ")"), nest("[", "id", "]"), nest("abs(", "id", ")"), nest("-(", "id", ")"), long_chain,
    };
    for (const std::string& filter : filters) {
        // Only the start of the filter goes into the trace: the whole is at least 200000 bytes,
        // and 16 are enough to tell the cases apart.
        SCOPED_TRACE(filter.substr(0, 16));
        const outcome got = run_program(program(), {"data.txt"}, "count | " + filter + "\ncount | id > 0\nexit\n",
                                        dir.path());
        const std::string out = mask_times(got.out);
        const std::string head = loaded("data.txt") + prompt + "Error: ";
        const std::string tail = "\tFilter:  " + filter + "\n" + prompt + summary(2) + prompt;
        ASSERT_GT(out.size(), head.size() + tail.size());
        EXPECT_EQ(out.substr(0, head.size()), head);
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        EXPECT_EQ(got.exit_code, 0);
    }

    // Within the library's limits a deep filter compiles and runs.
    std::string chain = "id == 1";
    // 5000 comparisons are half the limit. Both this chain and the 100 parentheses below must
    // match exactly one row, which shows that they are evaluated and not just accepted.
    for (int i = 1; i < 5000; ++i)
        chain += " or id == 1";
    const outcome got = run_program(program(), {"data.txt"},
                                    "count | " + chain + "\ncount | " + std::string(100, '(') + "id == 2" +
                                        std::string(100, ')') + "\nexit\n",
                                    dir.path());
    EXPECT_EQ(mask_times(got.out), loaded("data.txt") + prompt + summary(1) + prompt + summary(1) + prompt);
    EXPECT_EQ(got.exit_code, 0);
}

// A column named many times is printed once, and in the file's order: the names run from C99 down
// to C0, a hundred times over, yet the output is the row as written. The capitals also check that
// names match without regard to case.
TEST_P(hostile, a_select_list_of_10000_names)
{
    support::scratch_directory dir;
    std::string header, row;
    for (int i = 0; i < 100; ++i) {
        header += (i ? "|c" : "c") + std::to_string(i) + "_n";
        row += (i ? "|" : "") + std::to_string(i);
    }
    dir.write("data.txt", header + "\n" + row + "\n");
    std::string names;
    // n = 0 gives C99, n = 99 gives C0, and n = 100 starts again at C99.
    for (int n = 0; n < 10000; ++n)
        names += (n ? ", C" : "C") + std::to_string(99 - n % 100);

    // The second list has only a blank before its last name, which must still be taken as a name
    // of its own; that one unknown name stops the whole query, so no row is printed.
    const outcome got = run_program(program(), {"data.txt"},
                                    "select " + names + " | c0 == 0\nselect " + names + " nope | 1\nexit\n", dir.path());
    EXPECT_EQ(mask_times(got.out),
              loaded("data.txt") + prompt + row + "\n" + summary(1) + prompt + "Error - Invalid column: [nope]\n" + prompt);
    EXPECT_EQ(got.exit_code, 0);
}

// The indices are 2^32 - 1, 2^32, 2^64 - 1, 2^64 and 2^128 + 1. One cut to 32 or 64 bits could
// land on a real entry: 2^32 and 2^64 would become 0 and run the first query again. The long run
// of zeros is plain 0, so many digits alone must not count as too large.
TEST_P(hostile, exec_with_indices_past_2_to_the_32_and_64)
{
    support::scratch_directory dir;
    dir.write("data.txt", "id_n|name_s\n1|a\n2|b\n");
    const outcome got = run_program(program(), {"data.txt"},
                                    "count | id > 0\n"
                                    "exec 4294967295\n"
                                    "exec 4294967296\n"
                                    "exec 18446744073709551615\n"
                                    "exec 18446744073709551616\n"
                                    "exec 340282366920938463463374607431768211457\n"
                                    "exec 000000000000000000000000000000000000000000\n"
                                    "exit\n",
                                    dir.path());
    // After the first result come six prompts in a row: one that follows the count and one for
    // each of the five indices that print nothing.
    EXPECT_EQ(mask_times(got.out), loaded("data.txt") + prompt + summary(2) + prompt + prompt + prompt + prompt +
                                       prompt + prompt + "Query: count | id > 0\n" + summary(2) + prompt);
    EXPECT_EQ(got.exit_code, 0);
}

// A missing file leaves the loaded rows in place, unlike a name that exists but is no regular
// file, which empties them.
TEST_P(hostile, a_reload_after_the_loaded_file_was_deleted)
{
    support::scratch_directory dir;
    const std::string file = dir.write("data.txt", "id_n|name_s\n1|a\n2|b\n");
    live_program live(program(), {"data.txt"}, dir.path());
    ASSERT_TRUE(live.read_until(prompt));
    ASSERT_EQ(std::remove(file.c_str()), 0);

    // The loaded rows outlive the file's name; the reload fails and keeps them.
    ASSERT_TRUE(live.send("select name | id == 2\nload data.txt\ncount | id > 0\ninfo\n"));
    // All four prompts must be seen before the file is written again; otherwise the reload that
    // should fail could find the new file.
    ASSERT_TRUE(live.read_until(prompt, 4)) << live.output();
    dir.write("data.txt", "id_n\n7\n8\n9\n");
    ASSERT_TRUE(live.send("load data.txt\ncount | id > 7\nexit\n"));
    ASSERT_TRUE(live.read_until(prompt, 2)) << live.output() << live.error_text();
    EXPECT_EQ(live.wait(), 0);
    // After the failed reload the figures are still those of the old file, 3 rows by 2 columns.
    // The new file has one column, and of 7, 8 and 9 two are above 7.
    EXPECT_EQ(mask_times(live.output()),
              loaded("data.txt") + prompt + "b\n" + summary(1) + prompt + load_failure("data.txt") + prompt +
                  summary(2) + prompt + info_block("data.txt", "3", "2", "6") + prompt +
                  load_success("data.txt") + prompt + summary(2) + prompt);
}

// Two files with different columns are loaded in turn, so that rows and columns are replaced at
// each load. Memory is read once the process has settled and again after many more loads.
TEST_P(hostile, thousands_of_loads_do_not_grow_memory)
{
    support::scratch_directory dir;
    // Files of a few hundred kilobytes, so that anything kept per load shows.
    std::string wide = "a_n|b_s|c_n|d_s\n", narrow = "x_n|y_n\n";
    // Row 2 of the wide file is "2|some text|14|more text here": the third field is seven times
    // the first, which the query at the end relies on.
    for (int i = 0; i < 6000; ++i) {
        wide += std::to_string(i) + "|some text|" + std::to_string(i * 7) + "|more text here\n";
        narrow += std::to_string(i) + "|" + std::to_string(-i) + "\n";
    }
    dir.write("wide.txt", wide);
    dir.write("narrow.txt", narrow);

    // A small quarantine, so that the address sanitizer's held-back frees
    // do not pass for growth.
    const char* options = std::getenv("ASAN_OPTIONS");
    live_program live(program(), {"wide.txt"}, dir.path(), false,
                      {"ASAN_OPTIONS=" + std::string(options ? options : "") + ":quarantine_size_mb=1"});
    ASSERT_TRUE(live.read_until(prompt));
    // Waits for both prompts in each round, so that every load has finished before memory is read.
    const auto load_both = [&](int times) {
        for (int i = 0; i < times; ++i)
            if (!live.send("load narrow.txt\nload wide.txt\n") || !live.read_until(prompt, 2))
                return false;
        return true;
    };
    // These 200 loads let the allocator reach its working size; the 1800 that follow are the ones
    // measured.
    ASSERT_TRUE(load_both(100));
    const long warm = live.rss_kb();
    ASSERT_TRUE(load_both(900));
    const long after = live.rss_kb();
    // All 6000 rows match only if the last load left the wide file's data whole.
    ASSERT_TRUE(live.send("count | c == 7 * a\nexit\n"));
    ASSERT_TRUE(live.read_until("Number of results: 6000\n"));
    EXPECT_EQ(live.wait(), 0);
    EXPECT_EQ(live.error_text(), "");
    // The difference below means nothing without a real first reading.
    EXPECT_GT(warm, 0);
    // A leak of what one load holds (a few hundred kilobytes) would grow it
    // by hundreds of megabytes; the bound leaves room for the allocators.
    EXPECT_LT(after - warm, 64 * 1024) << "resident KiB after 200 loads: " << warm << ", after 2000: " << after;
}

// Rows enough that one query's results overflow any pipe and output buffer.
std::string many_rows()
{
    // The rows come to about 4.8 million bytes, far above the 64 KiB that a Linux pipe holds by
    // default.
    std::string text = "id_n|name_s\n";
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i) + "|row number " + std::to_string(i) + "\n";
    return text;
}

TEST_P(hostile, standard_output_closed_early_ends_the_program_by_sigpipe)
{
    support::scratch_directory dir;
    dir.write("data.txt", many_rows());
    live_program live(program(), {"data.txt"}, dir.path());
    ASSERT_TRUE(live.send("1\n"));
    // A hundred lines show that the program is in the middle of its output. The rest cannot fit in
    // the pipe, so it still has writes to make when the reading end closes.
    ASSERT_TRUE(live.read_until("\n", 100));
    live.close_output();
    // The result is not checked: the program may already be gone, and then there is nobody to take
    // the input.
    live.send("1\n1\n1\n");
    // A death by signal is reported as 128 plus the signal's number, as shells do.
    EXPECT_EQ(live.wait(), 128 + SIGPIPE);
}

TEST_P(hostile, standard_output_closed_early_with_sigpipe_ignored_ends_the_session)
{
    support::scratch_directory dir;
    dir.write("data.txt", many_rows());
    // The last argument starts the program with SIGPIPE ignored. A write to the closed pipe then
    // fails with an error instead of killing the process, so the program has to notice it and end
    // by itself.
    live_program live(program(), {"data.txt"}, dir.path(), true);
    ASSERT_TRUE(live.send("1\n"));
    ASSERT_TRUE(live.read_until("\n", 100));
    live.close_output();
    // Input that does not end: the program must stop by itself, not read on,
    // and say that its output was lost.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The loop ends when a send fails, as it does once the program has gone, or after three
    // seconds. Each send has its own limit, since a program that no longer reads lets its input
    // pipe fill up.
    while (std::chrono::steady_clock::now() < until && live.send("1\n1\n1\n1\n", std::chrono::seconds(1))) {
    }
    EXPECT_EQ(live.wait(std::chrono::seconds(10)), 1) << "the program read on after its output had gone";
    EXPECT_EQ(live.error_text(), "Error - Failed to write output: Broken pipe\n");
}

// GoogleTest runs a TEST_P body only for the parameters of an instantiation, which this line
// supplies.
TABSIFT_RUN_ON_BOTH_PROGRAMS(hostile);

} // namespace
