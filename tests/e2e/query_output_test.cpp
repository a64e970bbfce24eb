// Printed rows are built from raw fields: wherever the file's bytes between
// two fields differ from the output delimiter, the row must still read as
// fields joined by exactly that delimiter.
#include "support/expected_text.hpp"
#include "support/live_program.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using support::both_programs;
using support::prompt;

// Checks the bytes between printed fields by running one query per case and cutting the rows out
// of the program's output. A case holds the arguments (file, then optionally input and output
// delimiter), the query, and the rows expected between the first prompt and the dashed line of the
// summary. The load message, the time and the count stay outside that slice, so nothing has to be
// masked.
struct output_case {
    const char* title;
    std::vector<std::string> args;
    std::string query;
    std::string rows;
};

class query_output : public both_programs {};

TEST_P(query_output, joins_the_selected_fields_with_the_output_delimiter)
{
    support::scratch_directory dir;
    // Row 1 has runs of two and three bars yet holds just the four fields 1, x, y and z; row 2 has
    // no field for d.
    dir.write("runs.txt", "a_n|b_s|c_s|d\n1||x|||y|z\n2|p|q\n");
    dir.write("semi.txt", "a_n;b_s;c_s\n1;x;y\n");
    const std::vector<output_case> cases = {
        {"a run of input delimiters prints as one", {"runs.txt"}, "a == 1", "1|x|y|z\n"},
        {"a gap in the selection", {"runs.txt"}, "select a, c | a == 1", "1|y\n"},
        {"a short row pads its missing fields", {"runs.txt"}, "a == 2", "2|p|q|\n"},
        {"input and output delimiters differ", {"semi.txt", ";", "|"}, "a == 1", "1|x|y\n"},
        {"an output delimiter of two bytes", {"semi.txt", ";", ";;"}, "a == 1", "1;;x;;y\n"},
        {"the output delimiter equals the input one", {"semi.txt", ";", ";"}, "select b,c | 1", "x;y\n"},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.title);
        const support::outcome got = support::run_program(program(), c.args, c.query + "\nexit\n", dir.path());
        // Both searches are asserted before the subtraction below, since npos would make the slice
        // meaningless. A failed ASSERT leaves the test body, so later cases are then not run.
        const std::size_t at = got.out.find(prompt);
        ASSERT_NE(at, std::string::npos);
        const std::size_t rows_end = got.out.find("---------------------\n", at);
        ASSERT_NE(rows_end, std::string::npos);
        EXPECT_EQ(got.out.substr(at + prompt.size(), rows_end - at - prompt.size()), c.rows);
        EXPECT_EQ(got.exit_code, 0);
    }
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(query_output);

} // namespace
