// The row walk as the shell shows it: which rows match, what a printed row
// holds, how a bad field ends the walk, and the summary that ends each walk.
#include "sessions.hpp"
#include "support/expected_text.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <string>
#include <vector>

namespace {

using e2e::query_case;
using support::conversion_error;
using support::summary;

// Runs sessions that follow the walk over the rows: the filter's value decides on a match, the
// selection and mode decide what is printed, and a summary closes the walk even after a bad field.
// Each test writes its own small files and passes a table of cases to e2e::expect_session, which
// checks the answers to all lines of a session. Conversion errors give the row counted from 1
// below the header and the column counted from 0.
const std::string data = "id_n|name_s|note|score_n\n"
                         "1|alpha|x|10\n"
                         "2|beta|y|20\n"
                         "3|gamma|z|30\n";

class query_walk : public support::both_programs {};

// A match means the value equals 1, not that it is nonzero. (id > 1) + (id > 2) gives 0, 1 and 2
// for the three rows, and id / 2 gives 0.5, 1 and 1.5, so both match row 2 alone.
TEST_P(query_walk, a_row_matches_when_the_filter_is_exactly_one)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // 1.0 and 1e0 convert to 1 and match but are printed as written, 0.9999999 rules out a
    // tolerance, and nan converts without an error yet equals nothing.
    dir.write("values.txt", "v_n|label_s\n"
                            "1|one\n"
                            "2|two\n"
                            "nan|not a number\n"
                            "0.9999999|almost\n"
                            "1.0|one point zero\n"
                            "1e0|exponent\n"
                            "-1|minus one\n");
    const std::vector<std::string> args = {"data.txt"};

    const std::vector<query_case> cases = {
        {"one row", args, {"id == 2"}, {"2|beta|y|20\n" + summary(1)}},
        {"always 1", args, {"1"}, {"1|alpha|x|10\n2|beta|y|20\n3|gamma|z|30\n" + summary(3)}},
        {"always 0", args, {"0"}, {summary(0)}},
        {"two true comparisons added give 2", args, {"(id > 1) + (id > 2)"}, {"2|beta|y|20\n" + summary(1)}},
        {"only the row whose quotient is 1", args, {"id / 2"}, {"2|beta|y|20\n" + summary(1)}},
        {"NaN everywhere", args, {"0 / 0"}, {summary(0)}},
        {"the value itself: 1 matches, 2, NaN, 0.9999999 and -1 do not", {"values.txt"}, {"v"},
         {"1|one\n1.0|one point zero\n1e0|exponent\n" + summary(3)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

TEST_P(query_walk, count_mode_and_the_selection_shape_the_output)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    const std::vector<std::string> args = {"data.txt"};

    // A selection is a set of columns: the order of names and repeats have no effect, so "select
    // score, id" prints 2|20. The unknown column note is printed when no selection is given but
    // cannot be named in one. A rejected shape answers with nothing at all, not even a summary.
    // The last case checks that neither a selection nor count mode carries over to the next query.
    const std::vector<query_case> cases = {
        {"count prints no row", args, {"count | 1"}, {summary(3)}},
        {"count of some rows", args, {"count | id >= 2"}, {summary(2)}},
        {"count of none", args, {"count | 0"}, {summary(0)}},
        {"count ignores names after it", args, {"count id, name | id < 3"}, {summary(2)}},
        {"every column, unknown ones too", args, {"id == 1"}, {"1|alpha|x|10\n" + summary(1)}},
        {"one column", args, {"select name | 1"}, {"alpha\nbeta\ngamma\n" + summary(3)}},
        {"file order whatever the order named", args, {"select score, id | id == 2"}, {"2|20\n" + summary(1)}},
        {"a name twice", args, {"select name, id, name | id < 3"}, {"1|alpha\n2|beta\n" + summary(2)}},
        {"no delimiter after the last printed field", args, {"select id, name | id == 1"},
         {"1|alpha\n" + summary(1)}},
        {"the last column without the unknown one", args, {"select id, name, score | id == 3"},
         {"3|gamma|30\n" + summary(1)}},
        {"names and filter in capitals", args, {"SELECT NAME | ID == 3"}, {"gamma\n" + summary(1)}},
        {"no names: an empty line per match", args, {"select | 1"}, {"\n\n\n" + summary(3)}},
        {"no names, one match", args, {"select | id == 2"}, {"\n" + summary(1)}},
        {"an invalid name runs nothing", args, {"select id, note | 1"}, {"Error - Invalid column: [note]\n"}},
        {"a rejected shape runs nothing", args, {"id > 1 | id < 3"}, {""}},
        {"successive queries each start from every column", args, {"select id | id == 1", "count | 1", "id == 1"},
         {"1\n" + summary(1), summary(3), "1|alpha|x|10\n" + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

TEST_P(query_walk, the_output_delimiter_goes_whole_between_fields)
{
    support::scratch_directory dir;
    dir.write("data.txt", data);
    // The arguments are the file, the input delimiter and the output delimiter; only the last
    // changes, so the file is still split at bars.
    const std::vector<std::string> wide = {"data.txt", "|", "<->"};
    const std::vector<std::string> empty = {"data.txt", "|", ""};

    const std::vector<query_case> cases = {
        {"several characters", wide, {"id == 2"}, {"2<->beta<->y<->20\n" + summary(1)}},
        {"several characters, selected", wide, {"select score, id | id < 3"}, {"1<->10\n2<->20\n" + summary(2)}},
        {"several characters, one field", wide, {"select name | id == 3"}, {"gamma\n" + summary(1)}},
        {"empty", empty, {"id == 2"}, {"2betay20\n" + summary(1)}},
        {"empty, selected", empty, {"select id, name | id < 3"}, {"1alpha\n2beta\n" + summary(2)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// The bad field stops the walk at its row, but rows printed before it stay and are counted, and
// the session goes on to the next query.
TEST_P(query_walk, a_field_that_is_no_number_ends_the_walk)
{
    support::scratch_directory dir;
    dir.write("bad.txt", "id_n|v_n|s_s\n1|5|a\n2|oops|b\n3|7|c\n");
    dir.write("first.txt", "v_n|s_s\nbad|a\n1|b\n");
    // The matches 1, 2 and 3 lie in rows 1, 3 and 4, and x in row 5: the error gives the position
    // in the file, not the number of matches. Row 6 would match but is not reached.
    dir.write("late.txt", "v_n\n1\n0\n2\n3\nx\n4\n");
    // Each of rows 2 to 4 has one oddity: an empty a, a blank before b's 5, and an empty c. As
    // only named columns are converted, a filter over b passes row 2 and fails at row 3, and one
    // over c reaches row 4.
    dir.write("blank.txt", "a_n|b_n|c_s\n"
                           "1|2|x\n"
                           "|3|y\n"
                           "4| 5|z\n"
                           "6|7|\n");
    dir.write("trailing.txt", "b_n\n1\n7 \n8\n");
    dir.write("sign.txt", "b_n\n1\n-\n");

    const std::vector<query_case> cases = {
        {"after one match", {"bad.txt"}, {"v > 0"}, {"1|5|a\n" + conversion_error(2, 1, "oops") + summary(1)}},
        {"in count mode", {"bad.txt"}, {"count | v > 0"}, {conversion_error(2, 1, "oops") + summary(1)}},
        {"with a selection", {"bad.txt"}, {"select s | v > 0"}, {"a\n" + conversion_error(2, 1, "oops") + summary(1)}},
        {"not converted, never looked at", {"bad.txt"}, {"id > 0"}, {"1|5|a\n2|oops|b\n3|7|c\n" + summary(3)}},
        {"on the first row", {"first.txt"}, {"v == 1"}, {conversion_error(1, 0, "bad") + summary(0)}},
        {"after k matches, non-matching rows between", {"late.txt"}, {"v > 0"},
         {"1\n2\n3\n" + conversion_error(5, 0, "x") + summary(3)}},
        {"an empty field", {"blank.txt"}, {"a > 0"}, {"1|2|x\n" + conversion_error(2, 0, "") + summary(1)}},
        {"a blank before the number", {"blank.txt"}, {"b > 0"},
         {"1|2|x\n|3|y\n" + conversion_error(3, 1, " 5") + summary(2)}},
        {"a blank after the number", {"trailing.txt"}, {"b > 0"}, {"1\n" + conversion_error(2, 0, "7 ") + summary(1)}},
        {"a sign alone", {"sign.txt"}, {"b > 0"}, {"1\n" + conversion_error(2, 0, "-") + summary(1)}},
        {"an empty string field is an empty string", {"blank.txt"}, {"c == ''"}, {"6|7|\n" + summary(1)}},
        {"the next query walks from row 1 again", {"bad.txt"}, {"v > 0", "v > 0"},
         {"1|5|a\n" + conversion_error(2, 1, "oops") + summary(1),
          "1|5|a\n" + conversion_error(2, 1, "oops") + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// A data row shorter than the header reads its missing fields as empty; one
// longer than the header prints only the header's number of fields.
TEST_P(query_walk, rows_shorter_or_longer_than_the_header)
{
    support::scratch_directory dir;
    // Rows 2 and 3 lack one or two fields and row 4 has two too many. A missing field equals '' as
    // a string but is an error as a number, so "v > 0" stops at row 2 with an empty value.
    dir.write("short.txt", "id_n|v_n|s_s\n"
                           "1|10|a\n"
                           "2\n"
                           "3|30\n"
                           "4|40|d|extra|more\n");
    const std::vector<std::string> args = {"short.txt"};

    // Padding keeps the delimiters: row 2 prints as 2|| with every column and as 2| when s and id
    // are selected.
    const std::vector<query_case> cases = {
        {"every printed row has one field per column", args, {"id > 0"},
         {"1|10|a\n2||\n3|30|\n4|40|d\n" + summary(4)}},
        {"a string column past the end reads empty", args, {"s == ''"}, {"2||\n3|30|\n" + summary(2)}},
        {"count of those rows", args, {"count | s == ''"}, {summary(2)}},
        {"a number column past the end fails with nothing after value:", args, {"v > 0"},
         {"1|10|a\n" + conversion_error(2, 1, "") + summary(1)}},
        {"selected fields past the end print empty", args, {"select s, id | id >= 2"},
         {"2|\n3|\n4|d\n" + summary(3)}},
        {"a selected field past the end alone", args, {"select v | id == 2"}, {"\n" + summary(1)}},
        {"the extra fields belong to no column", args, {"select s | id == 4"}, {"d\n" + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// A header field that is only the suffix _n leaves no name for a filter to use, yet its fields are
// converted in every walk, so a bad one stops even queries that do not concern it.
TEST_P(query_walk, a_bare_suffix_column_is_converted_for_every_query)
{
    support::scratch_directory dir;
    dir.write("bare.txt", "id_n|_n|_s\n1|5|a\n2|x|b\n3|6|c\n");
    dir.write("bare_ok.txt", "id_n|_n\n1|5\n2|6\n");
    const std::vector<std::string> args = {"bare.txt"};
    // Row 2 holds x under _n. Hence "id == 3" finds nothing, as the walk ends one row before its
    // match, and "count | 0" reports the error although no row could match.
    const std::string stops = conversion_error(2, 1, "x");

    const std::vector<query_case> cases = {
        {"a filter over another column", args, {"id > 0"}, {"1|5|a\n" + stops + summary(1)}},
        {"a filter over no column", args, {"1"}, {"1|5|a\n" + stops + summary(1)}},
        {"count mode", args, {"count | 0"}, {stops + summary(0)}},
        {"every query again", args, {"id == 3", "select id | 1"},
         {stops + summary(0), "1\n" + stops + summary(1)}},
        {"all numbers: no harm", {"bare_ok.txt"}, {"id == 2"}, {"2|6\n" + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

TEST_P(query_walk, carriage_returns_end_rows_and_stay_out_of_fields)
{
    support::scratch_directory dir;
    // The carriage return follows the last field, so a string column there would show it in a
    // comparison: 'b' would not equal b plus CR. The header line ends the same way.
    dir.write("crlf.txt", "id_n|s_s\r\n1|a\r\n2|b\r\n");
    // Here the number comes last, where a CR left in the field would turn 2 into a conversion
    // error.
    dir.write("crlf_last.txt", "s_s|id_n\r\na|1\r\nb|2\r\n");
    // A CR alone ends each row here, and the last row has no terminator at all but must still be
    // found.
    dir.write("cr.txt", "id_n|s_s\r1|a\r2|b");
    const std::vector<query_case> cases = {
        {"CR-LF: every row", {"crlf.txt"}, {"1"}, {"1|a\n2|b\n" + summary(2)}},
        {"CR-LF: a string field without its CR", {"crlf.txt"}, {"s == 'a'", "s == 'b'"},
         {"1|a\n" + summary(1), "2|b\n" + summary(1)}},
        {"CR-LF: a number field without its CR", {"crlf_last.txt"}, {"id == 2"}, {"b|2\n" + summary(1)}},
        {"lone CRs", {"cr.txt"}, {"s == 'b'"}, {"2|b\n" + summary(1)}},
    };
    for (const query_case& c : cases)
        e2e::expect_session(program(), dir.path(), c);
}

// This stands after the tests and names the fixture, which ties the suite to the programs it runs
// on.
TABSIFT_RUN_ON_BOTH_PROGRAMS(query_walk);

} // namespace
