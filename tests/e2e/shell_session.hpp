// What the shell tests share: the fixed texts that frame every session, and
// a runner for a table of scripted sessions that all end cleanly.
#pragma once

#include "session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

const std::string prompt = "\nEnter query: ";

const std::string help_block = "\n"
                               "Tabsift Help\n"
                               "Command                   Definition\n"
                               "------------------------------------\n"
                               "list                      List columns and their types\n"
                               "history                   Display history of queries\n"
                               "load <file>               Load DSV file\n"
                               "exec <i'th query>         Execute the i'th query found in history\n"
                               "input_delimiter = <char>  Set the input delimiter\n"
                               "output_delimiter = <char> Set the output delimiter\n"
                               "information               Display details of DSV store\n"
                               "\n";

inline std::string info_block(const std::string& file, const std::string& rows, const std::string& columns,
                              const std::string& elements, const std::string& input_delimiter = "|",
                              const std::string& output_delimiter = "|")
{
    return "\nInformation\n-----------\n"
           "File:             " + file + "\n"
           "Rows:             " + rows + "\n"
           "Columns:          " + columns + "\n"
           "Elements:         " + elements + "\n"
           "Input Delimiter:  " + input_delimiter + "\n"
           "Output Delimiter: " + output_delimiter + "\n\n";
}

const std::string table_border = "+--+----------------+---------+\n";

// The column table around its rows, each row given whole with its line end.
inline std::string column_table(const std::vector<std::string>& rows)
{
    std::string table = table_border + "|# |      Name      |   Type  |\n" + table_border;
    for (const std::string& row : rows)
        table += row;
    return table + table_border;
}

// The summary that ends every query, its time masked.
inline std::string summary(int results)
{
    return "---------------------\nNumber of results: " + std::to_string(results) + "\nTime: <time>ms\n";
}

// The history listing for these entries.
inline std::string history_listing(const std::vector<std::string>& entries)
{
    std::string listing;
    for (std::size_t i = 0; i < entries.size(); ++i)
        listing += (i < 10 ? "0" : "") + std::to_string(i) + " " + entries[i] + "\n";
    return listing + "Number of queries: " + std::to_string(entries.size()) + "\n";
}

struct session_case {
    std::string title;
    std::vector<std::string> args;
    std::string input;
    std::string out;
};

// Runs every case in `directory` and expects its standard output (times
// masked), nothing on standard error and exit code 0.
inline void expect_sessions(const std::string& program, const std::string& directory,
                            const std::vector<session_case>& cases)
{
    for (const session_case& c : cases) {
        SCOPED_TRACE(c.title);
        const outcome got = run_program(program, c.args, c.input, directory);
        EXPECT_EQ(mask_times(got.out), c.out);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.exit_code, 0);
    }
}

} // namespace e2e
