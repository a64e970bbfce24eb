// Tables of scripted sessions for the end-to-end tests: each case runs one
// program once and expects its standard output (times masked), standard
// error and exit code.
#pragma once

#include "support/expected_text.hpp"
#include "support/live_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// data.txt of the shell tests, and what the programs show of it.
inline const std::string data = "id_n|name_s\n1|a\n2|b\n";
inline const std::string data_loaded = support::loaded("data.txt");
inline const std::string data_table =
    support::column_table({"|00| id   | NUMBER  |\n", "|01| name | STRING  |\n"});

struct session_case {
    std::string title;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    int exit_code = 0;
};

inline void check_session(const std::string& program, const std::string& directory, const session_case& c)
{
    const support::outcome got = support::run_program(program, c.args, c.input, directory);
    EXPECT_EQ(support::mask_times(got.out), c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.exit_code, c.exit_code);
}

// Runs every case in `directory`.
inline void expect_sessions(const std::string& program, const std::string& directory,
                            const std::vector<session_case>& cases)
{
    for (const session_case& c : cases) {
        SCOPED_TRACE(c.title);
        check_session(program, directory, c);
    }
}

// A session of queries: the program started with `args` (a file named first
// is loaded), each line typed in turn and then "exit". `answers` holds what
// each line writes before the next prompt; the session ends cleanly.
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
    session_case session{c.title, c.args, "", ""};
    if (!c.args.empty() && !c.args[0].empty())
        session.out = support::loaded(c.args[0]);
    session.out += support::prompt;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        session.input += c.lines[i] + "\n";
        session.out += c.answers[i] + support::prompt;
    }
    session.input += "exit\n";
    check_session(program, directory, session);
}

} // namespace e2e
