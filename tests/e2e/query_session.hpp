// Query sessions for the end-to-end tests: lines typed at the prompt and the
// exact answer expected to each, checked on one program.
#pragma once

#include "session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

const std::string prompt = "\nEnter query: ";

// The block that ends every walk; the time is masked.
inline std::string summary(unsigned long long results)
{
    return "---------------------\nNumber of results: " + std::to_string(results) + "\nTime: <time>ms\n";
}

inline std::string conversion_error(unsigned row, unsigned column, const std::string& field)
{
    return "Error: Failed to process element at row/col[" + std::to_string(row) + "," + std::to_string(column) +
           "]  value:" + field + "\n";
}

inline std::string filter_error(const std::string& diagnostic, const std::string& filter)
{
    return "Error: " + diagnostic + "\tFilter: " + filter + "\n";
}

inline std::string undefined(const std::string& symbol, const std::string& filter)
{
    return filter_error("ERR201 - Undefined symbol: '" + symbol + "'", filter);
}

// One run: the program started with `args` (a file named first is loaded),
// each line typed in turn and then "exit". `answers` holds what each line
// writes before the next prompt.
struct query_case {
    const char* title;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::vector<std::string> answers;
};

inline void expect_session(const std::string& program, const std::string& directory, const query_case& c)
{
    SCOPED_TRACE(c.title);
    ASSERT_EQ(c.lines.size(), c.answers.size());
    std::string input;
    std::string expected;
    if (!c.args.empty() && !c.args[0].empty())
        expected = "Successfully loaded " + c.args[0] + "\n";
    expected += prompt;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        input += c.lines[i] + "\n";
        expected += c.answers[i] + prompt;
    }
    input += "exit\n";

    const outcome got = run_program(program, c.args, input, directory);
    EXPECT_EQ(mask_times(got.out), expected);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.exit_code, 0);
}

} // namespace e2e
