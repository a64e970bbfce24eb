// The engine on its own: fresh state, header typing and redefinition, failed
// loads, filter marks and errors, reload safety.
#include "engine/tabsift.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using column_type = tabsift::column_type;

// Small files are loaded into an engine object and its public members are inspected directly,
// without the shell. Helpers copy its columns, variables and grid into plain vectors that can be
// compared, and engine_state joins them in one snapshot. A load splits the file into the grid and
// builds the columns from the header; a column's converter then writes its value slot, and a
// compiled filter reads the slots through the symbol table. A load does not fill the slots from
// the data rows, so tests set or convert values before they evaluate a filter.
struct column {
    column_type type;
    std::string name;
    bool active;

    bool operator==(const column& o) const { return type == o.type && name == o.name && active == o.active; }
};

// Used by GoogleTest to print a mismatch. The type is cast because a scoped enum has no stream
// output, and the name goes through PrintToString so that spaces and unprintable bytes can be
// seen.
std::ostream& operator<<(std::ostream& os, const column& c)
{
    return os << "{" << static_cast<int>(c.type) << ", " << testing::PrintToString(c.name) << ", " << c.active << "}";
}

// A column without a type keeps no name, even if its header field had text.
const column unknown{column_type::unknown, "", false};
// Marked active, because a load marks every typed column until a filter narrows the marks.
column number(const std::string& name) { return {column_type::number, name, true}; }
column text(const std::string& name) { return {column_type::string, name, true}; }

// Takes only the type, name and mark. The value slots and the converter are left out, so two loads
// of one header compare equal whatever was converted in between.
std::vector<column> columns_of(const tabsift& engine)
{
    std::vector<column> out;
    for (const tabsift::column_properties& c : engine.column_list)
        out.push_back({c.type, c.name, c.active});
    return out;
}

// Works on its own copy. Sorting keeps the comparisons free of the order in which the symbol table
// lists its names.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Constants are listed too, so a fresh engine gives epsilon, inf and pi here.
std::vector<std::string> number_variables(const tabsift& engine)
{
    std::vector<std::string> names;
    engine.symbol_table.get_variable_list(names);
    return sorted(names);
}

std::vector<std::string> string_variables(const tabsift& engine)
{
    std::vector<std::string> names;
    engine.symbol_table.get_stringvar_list(names);
    return sorted(names);
}

// Row 0 is the header. Fields are copied into strings because a field is only a pair of pointers
// into the loaded bytes, which the next load replaces.
std::vector<std::vector<std::string>> grid_rows(const tabsift& engine)
{
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < engine.grid.row_count(); ++r) {
        const txt::token_grid::row_type row = engine.grid.row(r);
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < row.size(); ++i)
            fields.push_back(row.field(i).to_string());
        rows.push_back(fields);
    }
    return rows;
}

// Feeds one field to the converter as a begin and end pointer. The converter writes to the slot it
// was bound to, which is why a const column is enough here; the result is false when no slot is
// bound.
bool convert(const tabsift::column_properties& c, const std::string& field)
{
    return c.converter(field.data(), field.data() + field.size());
}

// Everything a load may change, to compare before and after a failure.
struct engine_state {
    std::string file_name;
    std::string last_error;
    std::vector<std::vector<std::string>> rows;
    std::vector<column> columns;
    std::vector<std::string> numbers;
    std::vector<std::string> strings;

    // Everything is copied, so a snapshot taken before a load keeps the old values while the
    // engine changes.
    explicit engine_state(const tabsift& engine)
        : file_name(engine.file_name), last_error(engine.last_error), rows(grid_rows(engine)),
          columns(columns_of(engine)), numbers(number_variables(engine)), strings(string_variables(engine))
    {
    }
};

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class engine_files : public ::testing::Test {
protected:
    support::scratch_directory dir_;
};

// A load must never block (a FIFO without a writer): it runs on its own
// thread so that a fault fails the test instead of hanging it.
::testing::AssertionResult load_returns(const std::shared_ptr<tabsift>& engine, const std::string& name,
                                        bool expected)
{
    // Shared with the thread, which may still be stuck in the load after this function has
    // returned. The engine is passed as a shared_ptr for the same reason.
    auto done = std::make_shared<std::promise<bool>>();
    // A future taken from a promise does not wait in its destructor, unlike one from std::async,
    // so the timeout branch can return at once.
    std::future<bool> result = done->get_future();
    // Detached because joining a blocked thread would hang the test as well. The lambda captures
    // copies, not references to this function's locals.
    std::thread([engine, done, name] { done->set_value(engine->load(name)); }).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return ::testing::AssertionFailure() << "load of " << name << " blocked";
    // Besides the result, this orders the thread's writes before the caller's reads, so the engine
    // can be inspected without a lock afterwards.
    const bool got = result.get();
    if (got != expected)
        return ::testing::AssertionFailure() << "load of " << name << " returned " << got;
    return ::testing::AssertionSuccess();
}

TEST(engine, freshly_constructed_state)
{
    const tabsift engine;
    EXPECT_TRUE(engine.file_name.empty());
    // The engine starts with a comma, while the shell starts with a bar; tests here that need
    // another delimiter set it before the load.
    EXPECT_EQ(engine.input_delimiter, ",");
    EXPECT_EQ(engine.output_delimiter, "|");
    EXPECT_TRUE(engine.last_error.empty());
    EXPECT_TRUE(engine.column_list.empty());
    EXPECT_EQ(engine.grid.row_count(), 0u);
    EXPECT_EQ(number_variables(engine), (std::vector<std::string>{"epsilon", "inf", "pi"}));
    EXPECT_TRUE(string_variables(engine).empty());
    for (const char* constant : {"pi", "epsilon", "inf"})
        EXPECT_TRUE(engine.symbol_table.is_constant_node(constant)) << constant;
    // The largest std::size_t value stands for "no row yet", since 0 would be the header row.
    EXPECT_EQ(engine.current_row.index(), static_cast<std::size_t>(-1));
    EXPECT_EQ(engine.current_row.size(), 0u);
    // No filter compiled: the expression is exprtk's null expression.
    EXPECT_TRUE(std::isnan(engine.expression.value()));
#ifdef TABSIFT_MEMORY_MAPPED
    EXPECT_FALSE(engine.mapped_file.is_open());
#endif
}

TEST(engine, default_column_record)
{
    const tabsift::column_properties c;
    EXPECT_EQ(c.type, column_type::unknown);
    // The enumerators' numbers are pinned, so reordering them fails here.
    EXPECT_EQ(static_cast<int>(column_type::string), 1);
    EXPECT_EQ(static_cast<int>(column_type::number), 2);
    EXPECT_TRUE(c.name.empty());
    EXPECT_TRUE(c.string_value.empty());
    EXPECT_EQ(c.number_value, 0.0);
    EXPECT_FALSE(c.active);
    // An unbound converter answers false; it must not throw as an empty std::function would.
    EXPECT_FALSE(convert(c, "1"));
}

// Follows the three constants until they vanish: the first load that gets as far as the header
// replaces the whole symbol table, and the constants are not added again.
TEST_F(engine_files, constants_can_be_used_until_a_load_reaches_a_header)
{
    tabsift engine;
    ASSERT_TRUE(engine.add_filter("pi > 3 and epsilon > 0 and inf > 1"));
    EXPECT_EQ(engine.expression.value(), 1.0);

    // Loads that fail before the header leave the table alone.
    EXPECT_FALSE(engine.load(dir_.path() + "/missing.txt"));
    EXPECT_FALSE(engine.load(dir_.write("empty.txt", "")));
    // One row is too few, so this load stops before it processes the header.
    EXPECT_FALSE(engine.load(dir_.write("header_only.txt", "a_n,b_n\n")));
    EXPECT_TRUE(engine.add_filter("pi > 3 and epsilon > 0 and inf > 1"));

    // The second row lets the load reach the header, which leaves "a" as the only variable.
    ASSERT_TRUE(engine.load(dir_.write("t.txt", "a_n\n1\n")));
    for (const std::string filter : {"pi > 3", "epsilon > 0", "inf > 1"}) {
        EXPECT_FALSE(engine.add_filter(filter)) << filter;
        EXPECT_EQ(engine.last_error, "Error: " + engine.parser.error() + "\tFilter: " + filter);
        // The parser must name the missing constant. For "pi > 3" the first space is at index 2,
        // so substr(0, 2) gives "pi".
        EXPECT_NE(engine.parser.error().find(filter.substr(0, filter.find(' '))), std::string::npos)
            << engine.parser.error();
    }
    EXPECT_EQ(number_variables(engine), (std::vector<std::string>{"a"}));
}

struct header_case {
    const char* what;
    std::string header;
    std::string delimiter;
    // False when a field redefines a name or uses a reserved one. The columns before that field
    // are still expected to be typed and bound.
    bool loads;
    // One entry for each header field, untyped ones included, so positions match the fields of a
    // row.
    std::vector<column> columns;
    std::vector<std::string> numbers; // bound number variables
    std::vector<std::string> strings; // bound string variables
    std::string last_error;
};

// Makes GoogleTest name the case by its title in a failure instead of dumping the object's bytes.
void PrintTo(const header_case& c, std::ostream* os) { *os << c.what; }

class header_typing : public ::testing::TestWithParam<header_case> {
protected:
    support::scratch_directory dir_;
};

TEST_P(header_typing, columns_and_bindings)
{
    const header_case& c = GetParam();
    // The extra row "1" is there because a load needs at least two rows. It has one field whatever
    // the header holds, so these cases also show that a short data row does not fail a load.
    const std::string path = dir_.write("h.txt", c.header + "\n1\n");

    tabsift engine;
    // Must come before the load, which is when the delimiter is read.
    engine.input_delimiter = c.delimiter;
    EXPECT_EQ(engine.load(path), c.loads);
    // The new name is kept even in the cases where the load fails.
    EXPECT_EQ(engine.file_name, path);
    EXPECT_EQ(columns_of(engine), c.columns);
    EXPECT_EQ(number_variables(engine), sorted(c.numbers));
    EXPECT_EQ(string_variables(engine), sorted(c.strings));
    EXPECT_EQ(engine.last_error, c.last_error);

    // Every binding refers to its own column's slot; every converter writes
    // the slot of its type, and an untyped column's converter is unbound.
    for (tabsift::column_properties& col : engine.column_list) {
        switch (col.type) {
        case column_type::number:
            EXPECT_TRUE(convert(col, "12.5")) << col.name;
            EXPECT_EQ(col.number_value, 12.5) << col.name;
            // A typed column may have no variable: "1x" or an empty name cannot be one in exprtk,
            // yet the column still loads and converts.
            if (engine.symbol_table.is_variable(col.name)) {
                // The table holds a reference to the slot, so the addresses must match. If the
                // columns moved in memory after they were bound, filters would read the old place.
                EXPECT_EQ(&engine.symbol_table.get_variable(col.name)->ref(), &col.number_value) << col.name;
                // Matters for a column named pi, which must not inherit the constant's read-only
                // status.
                EXPECT_FALSE(engine.symbol_table.is_constant_node(col.name)) << col.name;
            }
            break;
        case column_type::string:
            // String fields keep their outer spaces; nothing is trimmed.
            EXPECT_TRUE(convert(col, " x y ")) << col.name;
            EXPECT_EQ(col.string_value, " x y ") << col.name;
            if (engine.symbol_table.is_stringvar(col.name))
                EXPECT_EQ(&engine.symbol_table.get_stringvar(col.name)->ref(), &col.string_value) << col.name;
            break;
        case column_type::unknown:
            // Neither slot may change when an untyped column refuses a field.
            EXPECT_FALSE(convert(col, "1"));
            EXPECT_EQ(col.number_value, 0.0);
            EXPECT_TRUE(col.string_value.empty());
            break;
        }
    }
}

// The column that "a_n" gives, shared by many of the cases below.
const column N_a = number("a");

// A field ending in _n or _s, in either case, is typed and loses those two characters. Other
// fields stay untyped, but their cut name is still checked: "abc" is cut to "a", so "a_n,abc"
// fails. Since an untyped field binds nothing, "x,x_n" loads. Names that cannot be variables are
// not bound either, so "1x_n,1X_n" has no clash. Reserved words are matched in lower case only:
// "if_n" fails and "IF_n" loads.
INSTANTIATE_TEST_SUITE_P(
    headers, header_typing,
    ::testing::Values(
        header_case{"typed and untyped", "a_n,b_s,c", ",", true, {N_a, text("b"), unknown}, {"a"}, {"b"}, ""},
        header_case{"upper-case suffix letters", "a_N,b_S", ",", true, {N_a, text("b")}, {"a"}, {"b"}, ""},
        header_case{"trailing space after the suffix", "a_n ,b_s", ",", true, {unknown, text("b")}, {}, {"b"}, ""},
        header_case{"bare suffixes, each twice", "_n,_s,_N,_S", ",", true,
                    {number(""), text(""), number(""), text("")}, {}, {}, ""},
        header_case{"one-character and unsuffixed fields", "a,b_n,x,xyz", ",", true,
                    {unknown, number("b"), unknown, unknown}, {"b"}, {}, ""},
        header_case{"an untyped field binds no name", "x,x_n", ",", true, {unknown, number("x")}, {"x"}, {}, ""},
        header_case{"untyped fields with equal cut names", "xy_z,xy_q", ",", true, {unknown, unknown}, {}, {}, ""},
        header_case{"a_n then A_s", "a_n,A_s", ",", false, {N_a, unknown}, {"a"}, {},
                    "Error: Redefinition of column A"},
        header_case{"a_n then abc", "a_n,abc", ",", false, {N_a, unknown}, {"a"}, {},
                    "Error: Redefinition of column a"},
        header_case{"a_n then a", "a_n,a", ",", false, {N_a, unknown}, {"a"}, {}, "Error: Redefinition of column a"},
        header_case{"string then number of one name", "t_s,t_n", ",", false, {text("t"), unknown}, {}, {"t"},
                    "Error: Redefinition of column t"},
        header_case{"later fields stay default after a redefinition", "abc_n,x_s,ABC_s,d_n", ",", false,
                    {number("abc"), text("x"), unknown, unknown}, {"abc"}, {"x"},
                    "Error: Redefinition of column ABC"},
        header_case{"reserved word", "x_n,if_n,y_n", ",", false, {number("x"), unknown, unknown}, {"x"}, {},
                    "Error: Redefinition of column if"},
        header_case{"reserved word in upper case", "IF_n", ",", true, {number("IF")}, {"IF"}, {}, ""},
        header_case{"reserved function name", "sin_s", ",", false, {unknown}, {}, {},
                    "Error: Redefinition of column sin"},
        header_case{"reserved word and, as a string column", "and_s", ",", false, {unknown}, {}, {},
                    "Error: Redefinition of column and"},
        header_case{"reserved symbols that are not words", "&_n,|_s", ",", false, {unknown, unknown}, {}, {},
                    "Error: Redefinition of column &"},
        header_case{"untyped field whose cut name is reserved", "ifxx", ",", false, {unknown}, {}, {},
                    "Error: Redefinition of column if"},
        header_case{"names that begin with a digit", "1x_n,1X_n", ",", true, {number("1x"), number("1X")}, {}, {},
                    ""},
        header_case{"pi as a column", "pi_n", ",", true, {number("pi")}, {"pi"}, {}, ""},
        header_case{"epsilon and inf as columns", "epsilon_s,inf_n", ",", true, {text("epsilon"), number("inf")},
                    {"inf"}, {"epsilon"}, ""},
        header_case{"dotted names", "a.b_n,a._n", ",", true, {number("a.b"), number("a.")}, {"a.b"}, {}, ""},
        header_case{"underscores and digits", "a_1_n,b2_s", ",", true, {number("a_1"), text("b2")}, {"a_1"}, {"b2"},
                    ""},
        header_case{"name that begins with an underscore", "__n,_x_s", ",", true, {number("_"), text("_x")}, {}, {},
                    ""},
        header_case{"name with a space", "a b_n", ",", true, {number("a b")}, {}, {}, ""},
        header_case{"byte-order mark", "\xEF\xBB\xBF" "a_n,b_n", ",", true, {number("\xEF\xBB\xBF" "a"), number("b")},
                    {"b"}, {}, ""},
        header_case{"leading delimiter", ",a_n", ",", true, {unknown, N_a}, {"a"}, {}, ""},
        header_case{"trailing delimiter", "a_n,", ",", true, {N_a, unknown}, {"a"}, {}, ""},
        header_case{"spaces after the commas", "a_n, b_n, c_s", ",", true, {N_a, number(" b"), text(" c")}, {"a"},
                    {}, ""},
        header_case{"comma and semicolon", "a_n;b_s,c_n", ",;", true, {N_a, text("b"), number("c")}, {"a", "c"},
                    {"b"}, ""},
        header_case{"bar delimiter keeps commas", "a_n|b,c_s", "|", true, {N_a, text("b,c")}, {"a"}, {}, ""},
        header_case{"delimiter written twice", "a_n||b_n", "||", true, {N_a, number("b")}, {"a", "b"}, {}, ""},
        header_case{"empty input delimiter", "a_n,b_s", "", true, {text("a_n,b")}, {}, {}, ""}),
    [](const ::testing::TestParamInfo<header_case>& info) { return "case_" + std::to_string(info.index); });

TEST_F(engine_files, line_ends_and_blank_lines)
{
    // Line feed, carriage return with line feed, and a lone carriage return all end a line. Blank
    // lines are skipped wherever they stand, and the last line may lack its end, so all four
    // variants give the same three rows.
    const std::string variants[] = {
        "a_n|b_s\n1|x\n2|y\n",
        "\r\n\r\na_n|b_s\r\n1|x\r\n\r\n2|y",
        "a_n|b_s\r1|x\r2|y\r\r",
        "\n\na_n|b_s\n\n\n1|x\n\r\n2|y\n\n",
    };
    for (const std::string& bytes : variants) {
        tabsift engine;
        engine.input_delimiter = "|";
        ASSERT_TRUE(engine.load(dir_.write("t.txt", bytes))) << testing::PrintToString(bytes);
        // The header stays in the grid as row 0, with its suffixes uncut.
        EXPECT_EQ(grid_rows(engine), (std::vector<std::vector<std::string>>{{"a_n", "b_s"}, {"1", "x"}, {"2", "y"}}))
            << testing::PrintToString(bytes);
        EXPECT_EQ(columns_of(engine), (std::vector<column>{N_a, text("b")}));
    }
}

TEST_F(engine_files, data_rows_may_have_more_fields_than_the_header)
{
    tabsift engine;
    ASSERT_TRUE(engine.load(dir_.write("t.txt", "a_n\n1,2,3\n")));
    // The columns follow the header alone; the two extra fields remain in the row without a
    // column.
    EXPECT_EQ(engine.column_list.size(), 1u);
    EXPECT_EQ(engine.grid.row(1).size(), 3u);
#ifdef TABSIFT_MEMORY_MAPPED
    // The fields are the mapping's own bytes, not a copy.
    ASSERT_TRUE(engine.mapped_file.is_open());
    EXPECT_EQ(engine.grid.row(0).field(0).begin, engine.mapped_file.data());
    // Offset 8 counts from the file's start: "a_n" and its line end take 0 to 3, then "1,2,3" puts
    // the third field at 4 + 4.
    EXPECT_EQ(engine.grid.row(1).field(2).begin, engine.mapped_file.data() + 8);
#endif
}

TEST_F(engine_files, input_delimiter_is_read_at_each_load_only)
{
    tabsift engine;
    const std::string path = dir_.write("t.txt", "a_n|b_n,c_n\n1|2,3\n");
    ASSERT_TRUE(engine.load(path));
    // With the default comma the bar is ordinary text, so the first field is "a_n|b_n" and only
    // its last suffix is cut.
    EXPECT_EQ(columns_of(engine), (std::vector<column>{number("a_n|b"), number("c")}));
    engine.input_delimiter = "|";
    // Setting the delimiter does not split the loaded rows again.
    EXPECT_EQ(engine.column_list.size(), 2u);
    ASSERT_TRUE(engine.load(path));
    // The same file now splits at the bar, and the comma becomes part of the second name.
    EXPECT_EQ(columns_of(engine), (std::vector<column>{N_a, number("b_n,c")}));
}

TEST_F(engine_files, missing_file_changes_nothing)
{
    tabsift fresh;
    EXPECT_FALSE(fresh.load(dir_.path() + "/missing.txt"));
    // On a fresh engine too, a name that cannot be opened is not stored.
    EXPECT_TRUE(fresh.file_name.empty());
    EXPECT_EQ(number_variables(fresh), (std::vector<std::string>{"epsilon", "inf", "pi"}));

    tabsift engine;
    const std::string good = dir_.write("good.txt", "a_n,b_s\n1,x\n2,y\n");
    ASSERT_TRUE(engine.load(good));
    // An empty message would prove little: this one shows that the failed load neither clears nor
    // replaces it.
    ASSERT_FALSE(engine.add_filter("zz")); // leaves a message
    const engine_state before(engine);
    EXPECT_FALSE(engine.load(dir_.path() + "/missing.txt"));
    const engine_state after(engine);
    EXPECT_EQ(after.file_name, good);
    EXPECT_EQ(after.last_error, before.last_error);
    // Depends on opening the new file before the old bytes are given up.
    EXPECT_EQ(after.rows, before.rows); // the previous bytes are still there
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.numbers, before.numbers);
    EXPECT_EQ(after.strings, before.strings);
#ifdef TABSIFT_MEMORY_MAPPED
    EXPECT_TRUE(engine.mapped_file.is_open());
#endif
}

// A name that can be opened but not loaded: the new name stays, the grid
// shows no rows (their bytes are gone), the previous columns and bindings
// remain and still compile.
TEST_F(engine_files, unreadable_or_empty_file_keeps_the_previous_columns)
{
    ASSERT_EQ(::mkdir((dir_.path() + "/sub").c_str(), 0700), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here.
    ASSERT_EQ(::mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
    const std::string good = dir_.write("good.txt", "a_n,b_s\n1,x\n2,y\n");
    // The list needs elements of one type, hence the explicit std::string around the last name.
    for (const std::string& bad :
         {dir_.write("empty.txt", ""), dir_.path() + "/sub", dir_.path() + "/fifo", std::string("/dev/null")}) {
        // Held by shared_ptr because load_returns shares it with a detached thread.
        auto engine = std::make_shared<tabsift>();
        ASSERT_TRUE(engine->load(good));
        // A known text, so that a load which cleared or replaced the message would be noticed.
        engine->last_error = "kept";
        const engine_state before(*engine);
        ASSERT_TRUE(load_returns(engine, bad, false));
        EXPECT_EQ(engine->file_name, bad);
        // The rows must go because their fields would point into bytes that are no longer held.
        EXPECT_EQ(engine->grid.row_count(), 0u) << bad;
        EXPECT_EQ(columns_of(*engine), before.columns) << bad;
        EXPECT_EQ(number_variables(*engine), before.numbers) << bad;
        EXPECT_EQ(string_variables(*engine), before.strings) << bad;
        EXPECT_EQ(engine->last_error, "kept") << bad;
#ifdef TABSIFT_MEMORY_MAPPED
        EXPECT_FALSE(engine->mapped_file.is_open()) << bad;
#endif
        // Both old variables must still be bound, one of each type.
        EXPECT_TRUE(engine->add_filter("a > 0 and b == 'x'")) << engine->last_error;
    }
}

TEST_F(engine_files, fewer_than_two_rows_keeps_the_previous_columns)
{
    struct short_case {
        std::string bytes;
        std::vector<std::vector<std::string>> rows;
    };
    // The first two cases have a header but no data row, with and without a final line end. The
    // third has only line ends and so no rows at all, though the file is not empty.
    const short_case cases[] = {
        {"c_n,d_n\n", {{"c_n", "d_n"}}},
        {"\r\n\nc_n,d_n", {{"c_n", "d_n"}}},
        {"\n\r\n\r", {}},
    };
    for (const short_case& c : cases) {
        tabsift engine;
        ASSERT_TRUE(engine.load(dir_.write("good.txt", "a_n,b_s\n1,x\n")));
        const engine_state before(engine);
        const std::string path = dir_.write("short.txt", c.bytes);
        EXPECT_FALSE(engine.load(path)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(engine.file_name, path);
        // The grid already shows the new file, while the columns checked next are those of
        // good.txt. Callers must not assume that the two match after a failed load.
        EXPECT_EQ(grid_rows(engine), c.rows) << testing::PrintToString(c.bytes);
        EXPECT_EQ(columns_of(engine), before.columns);
        EXPECT_EQ(number_variables(engine), before.numbers);
        EXPECT_EQ(string_variables(engine), before.strings);
        // Failing for lack of rows sets no message; a redefined column does.
        EXPECT_TRUE(engine.last_error.empty());
    }
}

TEST_F(engine_files, redefinition_keeps_the_fields_before_it)
{
    tabsift engine;
    ASSERT_TRUE(engine.load(dir_.write("good.txt", "a_n,b_s\n1,x\n")));
    // C_n clashes with c_n. The e_n after it is valid by itself but is never reached, so it stays
    // untyped.
    const std::string path = dir_.write("redefined.txt", "c_n,d_s,C_n,e_n\n5,w,3,4\n");
    EXPECT_FALSE(engine.load(path));
    EXPECT_EQ(engine.file_name, path);
    // Rows are split before the header is typed, so the whole new file is in the grid despite the
    // failure.
    EXPECT_EQ(grid_rows(engine), (std::vector<std::vector<std::string>>{{"c_n", "d_s", "C_n", "e_n"}, {"5", "w", "3", "4"}}));
    EXPECT_EQ(columns_of(engine), (std::vector<column>{number("c"), text("d"), unknown, unknown}));
    EXPECT_EQ(number_variables(engine), (std::vector<std::string>{"c"}));
    EXPECT_EQ(string_variables(engine), (std::vector<std::string>{"d"}));
    EXPECT_EQ(engine.last_error, "Error: Redefinition of column C");

    // The columns before the failing field work on the new rows.
    const txt::token_grid::row_type row = engine.grid.row(1);
    // Fills the slot of c with 5, and the next line fills d with "w"; the filter below needs both
    // values.
    ASSERT_TRUE(engine.column_list[0].converter(row.field(0).begin, row.field(0).end));
    ASSERT_TRUE(engine.column_list[1].converter(row.field(1).begin, row.field(1).end));
    ASSERT_TRUE(engine.add_filter("c == 5 and d == 'w'")) << engine.last_error;
    EXPECT_EQ(engine.expression.value(), 1.0);
    EXPECT_FALSE(engine.add_filter("e > 0"));
    // The name came from good.txt. Its binding went when the new header was processed, even though
    // that load failed.
    EXPECT_FALSE(engine.add_filter("a > 0"));

    // Only a compilation clears the message; a good load leaves it.
    EXPECT_FALSE(engine.load(path));
    // Callers must go by the return value, since last_error may still describe an earlier failure
    // after a good load.
    ASSERT_TRUE(engine.load(dir_.write("good2.txt", "g_n\n1\n")));
    EXPECT_EQ(engine.last_error, "Error: Redefinition of column C");
    ASSERT_TRUE(engine.add_filter("g > 0"));
    EXPECT_TRUE(engine.last_error.empty());
}

class filters : public engine_files {
protected:
    void SetUp() override
    {
        // The seven fields cover bound columns, bare suffixes, an untyped field and a typed name
        // that is no variable. A failed assertion here also keeps the test body from running.
        ASSERT_TRUE(engine.load(dir_.write("t.txt", "a_n,b_s,c_n,_n,x,_s,1y_n\n1,x,2,3,y,z,4\n")));
    }

    // One flag for each column, in header order, so a whole filter result can be compared at once.
    std::vector<bool> marks() const
    {
        std::vector<bool> out;
        for (const tabsift::column_properties& c : engine.column_list)
            out.push_back(c.active);
        return out;
    }

    tabsift engine;
};

// Columns: a b c _n x _s 1y. The bare-suffix columns (3 and 5) keep the mark
// of the load; the untyped one (4) is never marked; 1y is no variable.
TEST_F(filters, marks_exactly_the_named_columns)
{
    // Right after a load every typed column is marked, including 1y, which no filter can name.
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, true, false, true, true}));
    struct filter_case {
        std::string filter;
        std::vector<bool> marks;
    };
    // Names match in either case and may repeat: "c + C + c" marks one column. A local variable
    // marks nothing itself, but the "a" it is set from counts. "1 < 2" names no column, so a, b, c
    // and 1y all lose their marks.
    const filter_case cases[] = {
        {"1 < 2", {false, false, false, true, false, true, false}},
        {"A > 0", {true, false, false, true, false, true, false}},
        {"b == 'x'", {false, true, false, true, false, true, false}},
        {"c + C + c > 0 and a < 9", {true, false, true, true, false, true, false}},
        {"B like '*' or b == 'q'", {false, true, false, true, false, true, false}},
        {"var t := a; t > 0", {true, false, false, true, false, true, false}},
    };
    // All cases run on one engine, so each filter must also take away the marks that the one
    // before it set.
    for (const filter_case& c : cases) {
        EXPECT_TRUE(engine.add_filter(c.filter)) << c.filter << ": " << engine.last_error;
        EXPECT_TRUE(engine.last_error.empty()) << c.filter;
        EXPECT_EQ(marks(), c.marks) << c.filter;
    }
}

TEST_F(filters, a_compile_error_keeps_marks_and_expression)
{
    engine.column_list[0].number_value = 5;
    // The filter that must survive every failure below: it marks a and is true while the slot
    // holds 5.
    ASSERT_TRUE(engine.add_filter("a == 5"));
    const std::vector<bool> previous = marks();
    EXPECT_EQ(engine.expression.value(), 1.0);

    struct error_case {
        std::string filter;
        std::string diagnostic_part;
    };
    // An empty diagnostic_part accepts any wording, as find returns 0 for it. It is used where
    // only the failure matters. Blank and empty filters are errors too, not filters that accept
    // every row.
    const error_case cases[] = {
        {"zz > 1", "zz"},
        {" zz ", "zz"},
        {"1y > 1", ""},
        {"a >", ""},
        {"   ", "Empty expression"},
        {"", "Empty expression"},
    };
    for (const error_case& c : cases) {
        EXPECT_FALSE(engine.add_filter(c.filter)) << c.filter;
        const std::string diagnostic = engine.parser.error();
        // The text that the exprtk parser returns when it has nothing to report.
        EXPECT_NE(diagnostic, "No Error") << c.filter;
        EXPECT_NE(diagnostic.find(c.diagnostic_part), std::string::npos) << c.filter << ": " << diagnostic;
        // The filter is quoted as it was given: for " zz " the message keeps both spaces.
        EXPECT_EQ(engine.last_error, "Error: " + diagnostic + "\tFilter: " + c.filter);
        EXPECT_EQ(marks(), previous) << c.filter;
        // Still true, as the slot still holds 5; a failed compile must not leave an empty or
        // half-built expression behind.
        EXPECT_EQ(engine.expression.value(), 1.0) << c.filter;
    }

    // The expression read the slot, not a copy.
    engine.column_list[0].number_value = 6;
    // The value changes without a new compile, which is what lets one filter run over many rows.
    EXPECT_EQ(engine.expression.value(), 0.0);

    ASSERT_TRUE(engine.add_filter("1"));
    EXPECT_TRUE(engine.last_error.empty());
}

// A vector definition is refused before the parser sees it, as a compile
// error would be: the previous filter and its marks stay.
TEST_F(filters, a_vector_definition_is_refused_like_a_compile_error)
{
    engine.column_list[0].number_value = 5;
    ASSERT_TRUE(engine.add_filter("a == 5"));
    const std::vector<bool> previous = marks();
    // Letter case, tabs, line ends and a comment between the name and the bracket must not hide
    // the definition.
    for (const std::string filter : {"var v[3] := {1, 2, 3}; v[a] == 0", "VaR\tw\n[2]; 1", "var q /* */ [1]; c > 0"}) {
        EXPECT_FALSE(engine.add_filter(filter)) << filter;
        // This refusal has its own fixed text in place of the parser's, but the same layout around
        // it.
        EXPECT_EQ(engine.last_error, "Error: Vector definitions are not allowed in a filter\tFilter: " + filter);
        EXPECT_EQ(marks(), previous) << filter;
        EXPECT_EQ(engine.expression.value(), 1.0) << filter;
    }
    // Scalar and string definitions, and brackets that index nothing, stay.
    for (const std::string filter : {"var x := a; var s := b; x > 0 and s[] >= 0", "var v := [a + 1]; v > 1",
                                     "'var v[1]' == b"})
        EXPECT_TRUE(engine.add_filter(filter)) << filter << ": " << engine.last_error;
}

TEST_F(filters, string_columns_compare_their_current_value)
{
    // Goes through the converter, so the test covers the way from a field's bytes to the filter's
    // answer.
    ASSERT_TRUE(convert(engine.column_list[1], "hello world"));
    ASSERT_TRUE(engine.add_filter("b == 'hello world'"));
    EXPECT_EQ(engine.expression.value(), 1.0);
    ASSERT_TRUE(convert(engine.column_list[1], ""));
    // An empty field must overwrite the slot; otherwise the text of the previous row would still
    // match.
    EXPECT_EQ(engine.expression.value(), 0.0);
}

TEST(engine, filters_before_any_load)
{
    tabsift engine;
    // A filter without column names compiles even though there are no columns.
    EXPECT_TRUE(engine.add_filter("1 == 1"));
    EXPECT_EQ(engine.expression.value(), 1.0);
    EXPECT_FALSE(engine.add_filter("a > 1"));
    EXPECT_TRUE(engine.column_list.empty());
}

// The filter compiled against one load's variables is released around the
// next header processing. Run this test under valgrind or AddressSanitizer:
// nothing may read or write the freed variables, on replacement or at
// destruction. A filter that is a bare variable, or passes variables to a
// function, holds the variables' own nodes, which are freed with the table.
TEST_F(engine_files, filter_from_before_a_reload_is_released_safely)
{
    // The two files share no column name, so a filter written for one cannot compile against the
    // other.
    const std::string first = dir_.write("first.txt", "a_n,b_s\n1,x\n");
    const std::string second = dir_.write("second.txt", "c_n,d_s,e_n\n2,y,3\n");
    const std::string redefined = dir_.write("redefined.txt", "f_n,F_s\n1,2\n");
    // The four kinds are a bare variable, variables passed to functions together with a string
    // comparison, string operations beside a function call, and a local variable that takes its
    // value from a column.
    const std::string old_filters[] = {
        "a",
        "max(a, a + 1, 3, 4, 5) > 0 and b == 'x'",
        "b like '*x*' or b[] > 2 or sin(a) > 2",
        "var t := a; t + a > 0",
    };
    for (const std::string& old_filter : old_filters) {
        {
            // Replaced by a filter of the next load.
            tabsift engine;
            ASSERT_TRUE(engine.load(first));
            ASSERT_TRUE(engine.add_filter(old_filter)) << engine.last_error;
            ASSERT_TRUE(engine.load(second));
            // Replaces the old expression after its variables have gone, so releasing it must not
            // touch them.
            ASSERT_TRUE(engine.add_filter("c > 1 and d == 'y'")) << engine.last_error;
            // The slots are set by hand because the load left them at their defaults, although the
            // file holds 2 and y.
            engine.column_list[0].number_value = 2;
            engine.column_list[1].string_value = "y";
            EXPECT_EQ(engine.expression.value(), 1.0);
            ASSERT_TRUE(engine.add_filter("c")) << engine.last_error;
            // This load fails at F_s, but only after the old variables were released, so the
            // filter "c" is in the same position as after a good load.
            EXPECT_FALSE(engine.load(redefined));
            // Compiles because f was bound before the field that failed.
            ASSERT_TRUE(engine.add_filter("f >= 0")) << engine.last_error;
            ASSERT_TRUE(engine.load(first));
            // Here "a" compares equal to 0 although the row holds 1: nothing was converted since
            // the load. With b set to "x" below, the local s becomes "xz".
            ASSERT_TRUE(engine.add_filter("var s := b + 'z'; s == 'xz' and a == 0"));
            engine.column_list[1].string_value = "x";
            EXPECT_EQ(engine.expression.value(), 1.0);
        }
        {
            // Destroyed while holding a filter of an earlier load.
            tabsift engine;
            ASSERT_TRUE(engine.load(first));
            ASSERT_TRUE(engine.add_filter(old_filter));
            // The engine goes out of scope right after this, with no further compile to replace
            // the old filter.
            ASSERT_TRUE(engine.load(second));
        }
        {
            // A failed compile after a reload leaves the released filter alone.
            tabsift engine;
            ASSERT_TRUE(engine.load(first));
            ASSERT_TRUE(engine.add_filter(old_filter));
            ASSERT_TRUE(engine.load(second));
            // Uses a, or a and b, which second.txt does not have.
            EXPECT_FALSE(engine.add_filter(old_filter));
            EXPECT_TRUE(engine.add_filter("e == 0"));
            // True because the slot of e is still 0 after the load, not the 3 in the file.
            EXPECT_EQ(engine.expression.value(), 1.0);
        }
    }
}

TEST(engine, destroyed_without_a_load)
{
    // Held by pointer so that the destructor runs at a visible point. The check is that it
    // completes with no file loaded and no filter compiled; SUCCEED itself tests nothing.
    auto engine = std::make_unique<tabsift>();
    engine.reset();
    SUCCEED();
}

} // namespace
