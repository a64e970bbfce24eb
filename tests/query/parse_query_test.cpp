// parse_query: the shapes of a query line, the "select" and "count" prefixes
// and the matching of selected names against the loaded columns.
#include "engine/tabsift.hpp"
#include "query/parse_query.hpp"
#include "support/gtest-extra.h"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Columns, by index:
//   0 id     number
//   1 Name   string
//   2        unknown (header field "note", cut name "no")
//   3 1x     number, not a valid symbol
//   4 1X     string, not a valid symbol, equal to 1x ignoring case
//   5 price  number
//   6        number with an empty name (bare suffix)
const char* const header_fixture = "id_n|Name_s|note|1x_n|1X_s|price_n|_n\n1|a|x|2|b|4|5\n";

// Writes the bits as text so that a failed comparison shows which column differs: position i is
// column i, so a selection of columns 0 and 4 out of seven reads "1000100". No columns give an
// empty string.
std::string bits_of(const std::vector<bool>& bits)
{
    std::string s;
    for (const bool b : bits)
        s += b ? '1' : '0';
    return s;
}

// The tables below fill this by position, so the member order is part of their meaning. Swapping
// two members of one type, such as accepted and count_mode, would still compile but change what
// every row expects.
struct parse_case {
    const char* title;
    std::string line;
    bool accepted;
    // parse_query edits the line in place. An accepted line is cut down to its filter, with the
    // spaces kept: "count | id > 1" becomes " id > 1". A rejected line must come back as it went
    // in.
    std::string line_after;
    // Checked for rejected lines too, since a select that fails midway keeps the bits it had set:
    // "select id, bogus, price, other | 1" leaves "1000000".
    std::string bits; // one character per column, '1' for a set bit
    bool count_mode;
    // The exact output, line feed included; an empty string means that nothing may be written.
    std::string message;
};

struct parse_outcome {
    bool accepted;
    std::string line;
    std::string bits;
    bool count_mode;
    std::string message;
};

// Calls parse_query as the prompt loop does: every bit set, counting off.
parse_outcome run_parse(tabsift& engine, const std::string& line)
{
    // accepted and count_mode hold no value yet, so both must be assigned before they are read;
    // count_mode even before the call, which may leave it untouched.
    parse_outcome got;
    got.line = line;
    // One bit per loaded column, so the size is zero without a file. Starting from all ones shows
    // whether a select clears the bits first: "select id | 1" must give "1000000", while a bare
    // filter must leave every one set.
    std::vector<bool> selection(engine.column_list.size(), true);
    got.count_mode = false;
    {
        // The block limits the capture to this one call, and the text is read while the capture
        // still exists.
        support::cout_capture capture;
        got.accepted = parse_query<std::allocator<bool>, std::vector>(got.line, selection, got.count_mode, engine);
        got.message = capture.text();
    }
    // Read only after the call, which changes the selection in place.
    got.bits = bits_of(selection);
    return got;
}

// Uses EXPECT throughout, so one wrong value hides neither the others of its case nor the cases
// after it.
void expect_case(tabsift& engine, const parse_case& c)
{
    // All cases fail on the same few lines below, so the title is what tells them apart in the
    // output.
    SCOPED_TRACE(c.title);
    const parse_outcome got = run_parse(engine, c.line);
    EXPECT_EQ(got.accepted, c.accepted);
    EXPECT_EQ(got.line, c.line_after);
    EXPECT_EQ(got.bits, c.bits);
    EXPECT_EQ(got.count_mode, c.count_mode);
    EXPECT_EQ(got.message, c.message);
}

// As long as the header fixture has columns. Adding a column there means lengthening this, none
// and each literal bit string in the first test.
const std::string all = "1111111";
const std::string none = "0000000";

TEST(parse_query, shapes_prefixes_and_names_with_a_file_loaded)
{
    // Declared before the engine and so destroyed after it: the directory outlives the engine that
    // loaded a file from it.
    support::scratch_directory dir;
    tabsift engine;
    // Set before load, because the header fixture is separated by bars and must split into seven
    // columns.
    engine.input_delimiter = "|";
    ASSERT_TRUE(engine.load(dir.write("header.txt", header_fixture)));
    // Unknown and nameless columns count as well, which keeps price at index 5: "select price"
    // alone would give "0000010".
    ASSERT_EQ(engine.column_list.size(), 7u);

    // Bars at either end are dropped before the parts are counted, so "id > 1|||" is one part and
    // "count |" leaves the filter "count ". Two parts need a keyword at the very start of the
    // first: "| select id | 1" fails because a space is left in front of it.
    const std::vector<parse_case> cases = {
        // One part: the whole of it is the filter.
        {"no bar: the line is the filter", "id > 1", true, "id > 1", all, false, ""},
        {"leading bar", "|id > 1", true, "id > 1", all, false, ""},
        {"trailing bars", "id > 1|||", true, "id > 1", all, false, ""},
        {"bars at both ends keep the spaces inside", "|| id > 1 |", true, " id > 1 ", all, false, ""},
        {"select without a bar is a filter", "select id", true, "select id", all, false, ""},
        {"count without a bar is a filter", "count", true, "count", all, false, ""},
        {"count then a trailing bar hands on the prefix", "count |", true, "count ", all, false, ""},
        {"select then a trailing bar hands on the prefix", "select id |", true, "select id ", all, false, ""},

        // Rejected shapes: nothing changes and nothing is written.
        {"only a bar", "|", false, "|", all, false, ""},
        {"only bars", "|||", false, "|||", all, false, ""},
        {"an empty line", "", false, "", all, false, ""},
        {"two parts without a keyword", "id > 1 | id < 3", false, "id > 1 | id < 3", all, false, ""},
        {"three parts after select", "select id | a | b", false, "select id | a | b", all, false, ""},
        {"three parts after count", "count | a | b", false, "count | a | b", all, false, ""},
        {"space before select, via a leading bar", "| select id | 1", false, "| select id | 1", all, false, ""},
        {"space before count, via a leading bar", "| count | 1", false, "| count | 1", all, false, ""},
        {"the keyword not at the start", "xselect id | 1", false, "xselect id | 1", all, false, ""},

        // count.
        {"count", "count | id > 1", true, " id > 1", all, true, ""},
        {"count in another case", "CoUnT | 1", true, " 1", all, true, ""},
        {"count with words after it", "countx y id | 1", true, " 1", all, true, ""},
        {"count before select in the same part", "count select id | 1", true, " 1", all, true, ""},
        {"count without a space before the bar", "count|1", true, "1", all, true, ""},

        // select.
        {"select one name", "select id | 1", true, " 1", "1000000", false, ""},
        {"select in capitals", "SELECT id | 1", true, " 1", "1000000", false, ""},
        {"select with letters joined to it", "selectx id | 1", true, " 1", "1000000", false, ""},
        {"the joined letters name no column", "selectid | 1", true, " 1", none, false, ""},
        {"select wins over count", "selectcount | 1", true, " 1", none, false, ""},
        {"select with no names", "select | 1", true, " 1", none, false, ""},
        {"select with no names and no spaces", "select|1", true, "1", none, false, ""},
        {"names separated by commas", "select id,price | 1", true, " 1", "1000010", false, ""},
        {"names separated by spaces", "select id price | 1", true, " 1", "1000010", false, ""},
        {"a mix and runs of separators", "select  id, ,price,,  , Name | 1", true, " 1", "1100010", false, ""},
        {"separators just before the bar", "select id, ,|1", true, "1", "1000000", false, ""},
        {"a name in another case", "select ID, NAME | 1", true, " 1", "1100000", false, ""},
        {"a name twice, out of order", "select price, id, price | 1", true, " 1", "1000010", false, ""},
        {"a typed column that is no valid symbol", "select 1x | 1", true, " 1", "0001000", false, ""},
        {"names equal ignoring case: the first wins", "select 1X | 1", true, " 1", "0001000", false, ""},
        {"the filter keeps its spaces", "select id |  id  >  1  ", true, "  id  >  1  ", "1000000", false, ""},

        // Invalid names: reported, the line unchanged, later words unexamined.
        {"a tab joins two names", "select id\tprice | 1", false, "select id\tprice | 1", none, false,
         "Error - Invalid column: [id\tprice]\n"},
        {"the suffix is no part of a name", "select id_n | 1", false, "select id_n | 1", none, false,
         "Error - Invalid column: [id_n]\n"},
        {"an unknown column's header field", "select note | 1", false, "select note | 1", none, false,
         "Error - Invalid column: [note]\n"},
        {"an unknown column's cut name", "select no | 1", false, "select no | 1", none, false,
         "Error - Invalid column: [no]\n"},
        {"a bare suffix is no name", "select _n | 1", false, "select _n | 1", none, false,
         "Error - Invalid column: [_n]\n"},
        {"earlier bits stay, later words are not examined", "select id, bogus, price, other | 1", false,
         "select id, bogus, price, other | 1", "1000000", false, "Error - Invalid column: [bogus]\n"},
        {"a prefix of a name", "select pri | 1", false, "select pri | 1", none, false,
         "Error - Invalid column: [pri]\n"},
        {"a name with more letters", "select prices | 1", false, "select prices | 1", none, false,
         "Error - Invalid column: [prices]\n"},
    };
    for (const parse_case& c : cases)
        expect_case(engine, c);
}

// Keywords work without columns. "select | 1" passes, having no name to look up, while "select id
// | 1" fails on its first name.
TEST(parse_query, no_file_loaded_has_no_column_to_select)
{
    tabsift engine;
    ASSERT_TRUE(engine.column_list.empty());

    // The expected bits are empty here, not none, which is seven characters long.
    const std::vector<parse_case> cases = {
        {"a filter alone", "pi > 3", true, "pi > 3", "", false, ""},
        {"count", "count | pi > 3", true, " pi > 3", "", true, ""},
        {"select with no names", "select | 1", true, " 1", "", false, ""},
        {"every name is invalid", "select id | 1", false, "select id | 1", "", false,
         "Error - Invalid column: [id]\n"},
        {"a rejected shape", "a | b | c", false, "a | b | c", "", false, ""},
    };
    for (const parse_case& c : cases)
        expect_case(engine, c);
}

} // namespace
