/*
 * Checks the column store by building number and string columns over a token grid and comparing
 * them with the rows that the plain splitter makes of the same text. A table holds the text, the
 * grid and those rows, and expect_column_matches walks them side by side, leaving out row 0, the
 * header. Fixed cases pin down where a number column stops and what short rows give, and random
 * tables try many delimiter sets and build orders. The later tests take a store through repeated
 * builds, a clear and a failed allocation.
 */
#include "text/columns.hpp"

#include "support/reference_split.hpp"
#include "text/number.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace txt {

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the namespace of
// column_request and not in the unnamed one below. Requests in a failed comparison are then
// printed as, say, "number 2".
void PrintTo(const column_request& r, std::ostream* os)
{
    *os << (r.kind == column_kind::number ? "number " : "string ") << r.column;
}

} // namespace txt

namespace {

using support::line_ends;
using support::rows_type;
using txt::column_kind;
using txt::column_request;

// A text, the grid over it and the plain splitter's rows of it.
struct table {
    table(std::string bytes, const std::string& column_delimiters, const std::string& row_delimiters = line_ends)
        : text(std::move(bytes))
    {
        txt::token_grid::options opts;
        opts.column_delimiters = column_delimiters;
        opts.row_delimiters = row_delimiters;
        // Loads from the member, because bytes has been moved from by now. The splitter below gets
        // the same text and the same two delimiter sets, so a difference between grid and rows
        // comes from the splitting alone.
        grid.load(text.data(), text.size(), opts);
        rows = support::reference_split(text, column_delimiters, row_delimiters);
    }

    // Row g's field c as the plain splitter has it; empty past the row's end.
    std::string field(std::size_t g, std::size_t c) const { return c < rows[g].size() ? rows[g][c] : std::string(); }

    std::string text;
    txt::token_grid grid;
    rows_type rows;
};

// Compares bits, because == would fail on a NaN that both sides read alike and would let 0.0 pass
// for -0.0.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A built column against each row's field, converted afresh.
void expect_column_matches(const txt::column_store& store, const table& t, const column_request& r)
{
    // Equal row counts let g index both the grid and the rows below. A failed ASSERT leaves only
    // this helper, so the calling test goes on unless it looks at HasFailure itself.
    ASSERT_EQ(t.grid.row_count(), t.rows.size());
    if (r.kind == column_kind::number) {
        const txt::number_column* column = store.number(r.column);
        ASSERT_NE(column, nullptr) << "number column " << r.column;
        EXPECT_EQ(column->column(), r.column);
        // Stands if no row fails, so a column that converts throughout has the row count as its
        // failed row. With "1|2", "3|" and "5|6" under a header, field 1 converts in row 1 and is
        // empty in row 2, so failed becomes 2 and row 3 is not looked at: values from the failed
        // row on are not checked.
        std::size_t failed = t.rows.size();
        for (std::size_t g = 1; g < t.rows.size(); ++g) {
            const std::string field = t.field(g, r.column);
            double value = 0.0;
            if (!txt::string_to_double(field.data(), field.data() + field.size(), value)) {
                failed = g;
                break;
            }
            ASSERT_TRUE(same_bits(column->values()[g], value))
                << "row " << g << " column " << r.column << " field " << testing::PrintToString(field);
        }
        EXPECT_EQ(column->failed_row(), failed) << "number column " << r.column;
    } else {
        const txt::string_column* column = store.string(r.column);
        ASSERT_NE(column, nullptr) << "string column " << r.column;
        EXPECT_EQ(column->column(), r.column);
        for (std::size_t g = 1; g < t.rows.size(); ++g) {
            const txt::field_range f = column->field(g);
            const txt::token_grid::row_type row = t.grid.row(g);
            ASSERT_TRUE(f.begin >= row.begin() && f.end <= row.end() && f.begin <= f.end)
                << "row " << g << " column " << r.column;
            ASSERT_EQ(f.to_string(), t.field(g, r.column)) << "row " << g << " column " << r.column;
            if (r.column >= t.rows[g].size())
                ASSERT_EQ(f.begin, row.end()) << "a missing field lies at the row's end";
        }
    }
}

struct number_case {
    const char* what;
    std::string text;
    std::size_t column;
    std::size_t failed_row;
    std::vector<double> values; // rows 1 to failed_row - 1
};

void PrintTo(const number_case& c, std::ostream* os) { *os << c.what; }

class number_columns : public ::testing::TestWithParam<number_case> {};

TEST_P(number_columns, filled_up_to_the_first_failure)
{
    const number_case& c = GetParam();
    const table t(c.text, "|");
    txt::column_store store;
    store.build(t.grid, {{c.column, column_kind::number}});
    const txt::number_column* column = store.number(c.column);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->failed_row(), c.failed_row);
    // Checks the case itself: rows 1 to failed_row - 1 need one value each, so failed_row 3 goes
    // with two values and 1 with none. The loop below can then index c.values by g - 1.
    ASSERT_EQ(c.values.size() + 1, std::max<std::size_t>(c.failed_row, 1));
    for (std::size_t g = 1; g < c.failed_row; ++g)
        EXPECT_EQ(column->values()[g], c.values[g - 1]) << "row " << g;
    expect_column_matches(store, t, {c.column, column_kind::number});
}

// A column past the end of a row reads as empty, and an empty field does not convert, so column 5
// of a two-field table fails at row 1. In "||7||" the leading run gives an empty field 0, which
// puts the 7 in field 1. The tests are named by index because the descriptions hold spaces and
// commas, which GoogleTest does not allow in a name.
INSTANTIATE_TEST_SUITE_P(
    failures, number_columns,
    ::testing::Values(number_case{"none fails", "h|p\n1|2\n3|4.5\n", 1, 3, {2, 4.5}},
                      number_case{"first data row fails", "h|p\n1|x\n3|4\n", 1, 1, {}},
                      number_case{"a middle row's empty field fails", "h|p\n1|2\n3|\n5|6\n", 1, 2, {2}},
                      number_case{"last row fails, at the text's end", "h|p\n1|2\n3|4\n5|6x", 1, 3, {2, 4}},
                      number_case{"a short row reads its field as empty", "h|p\n1|2\n3\n5|6\n", 1, 2, {2}},
                      number_case{"the header is no data", "price|x\n1.5\n-2e3\n", 0, 3, {1.5, -2000}},
                      number_case{"only a header", "h|p\n", 1, 1, {}},
                      number_case{"blank lines give no rows", "h\n\n1\r\n\r\n2\n\n", 0, 3, {1, 2}},
                      number_case{"a column past every row", "h|p\n1|2\n", 5, 1, {}},
                      number_case{"runs of delimiters are one separator", "h||p\n||7||\n8|||9\n", 1, 3, {7, 9}},
                      number_case{"a field past the first 64 bytes",
                                  "h|p\n" + std::string(70, 'a') + "|12\n" + std::string(130, 'b') + "|-3\n", 1, 3,
                                  {12, -3}}),
    [](const ::testing::TestParamInfo<number_case>& info) { return "case_" + std::to_string(info.index); });

TEST(string_columns, short_rows_and_empty_fields)
{
    // Rows 2 to 5 all have fewer than the three fields asked for. Row 4 ends in "\r\n", which is
    // one run and gives no blank row, and field 1 of row 5 starts 101 bytes into its row.
    const table t("h|s|x\na|b|c\nd\n|\ne||f\r\n" + std::string(100, 'g') + "|" + std::string(80, 'h') + "\n", "|");
    txt::column_store store;
    store.build(t.grid, {{0, column_kind::string}, {1, column_kind::string}, {2, column_kind::string}});
    const txt::string_column* s = store.string(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->field(1).to_string(), "b");
    EXPECT_EQ(s->field(2).begin, t.grid.row(2).end()); // "d" has no field 1
    EXPECT_EQ(s->field(2).size(), 0u);
    EXPECT_EQ(s->field(3).to_string(), ""); // "|" is two empty fields
    EXPECT_EQ(s->field(4).to_string(), "f");
    EXPECT_EQ(s->field(5).to_string(), std::string(80, 'h'));
    for (std::size_t c = 0; c < 3; ++c)
        expect_column_matches(store, t, {c, column_kind::string});
}

// Fields that are numbers, nearly numbers, or neither, so that number columns
// fail at every kind of row. None holds a byte of the delimiter pools below.
std::string random_field(std::mt19937& random)
{
    static const char* const fields[] = {"0",   "12",  "-3.5", "1e5", ".5",  "inf",   "-nan",     "+7",
                                         "1.",  "",    "x",    "1.2.3", "-", "e5",    "12abc",    "9007199254740993",
                                         "0.1", "1e400", "NAN", "INFINITY", "4.9e-324", "Paris", "a b"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fields) - 1);
    std::uniform_int_distribution<int> long_field(0, 9);
    std::string f = fields[pick(random)];
    // Now and then a field long enough to carry the next ones past a 64-byte
    // window.
    if (long_field(random) == 0)
        f += std::string(40 + pick(random) * 3, 'q');
    return f;
}

struct random_table {
    std::string text;
    std::string column_delimiters;
    std::string row_delimiters;
    std::size_t widest = 0;
};

random_table make_random_table(std::mt19937& random, std::size_t column_set_size)
{
    // Column sets are prefixes of this pool of 20 bytes, so size 0 has no delimiter at all and
    // size 2 is '|' and 0xff. Bytes from 0x80 up are negative where char is signed, so they would
    // show a lookup that indexes by plain char. No byte is in both pools.
    static const std::string column_pool = "|\xff,\x80;:\x9f!#\xa0$%&*<=>?@^";
    static const std::string row_pool = "\n\r\x01\x02";
    std::uniform_int_distribution<std::size_t> row_set_size(1, 3);
    random_table t;
    t.column_delimiters = column_pool.substr(0, column_set_size);
    t.row_delimiters = row_pool.substr(0, row_set_size(random));
    std::uniform_int_distribution<std::size_t> row_count(1, 60);
    std::uniform_int_distribution<std::size_t> field_count(1, 9);
    std::uniform_int_distribution<std::size_t> run(1, 3);
    std::uniform_int_distribution<int> coin(0, 5);
    const auto pick_from = [&](const std::string& set) {
        return set[std::uniform_int_distribution<std::size_t>(0, set.size() - 1)(random)];
    };
    const std::size_t rows = row_count(random);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t fields = field_count(random);
        t.widest = std::max(t.widest, fields);
        // About one row in six starts with a delimiter. That gives it an empty field 0 and moves
        // the written fields up by one, unless the first of them is empty itself.
        if (!t.column_delimiters.empty() && coin(random) == 0)
            t.text += pick_from(t.column_delimiters);
        for (std::size_t f = 0; f < fields; ++f) {
            // With an empty set nothing is written between fields, so the whole row is one field.
            // An empty field between two runs joins them into one separator, so a row can also
            // split into fewer fields than were written.
            if (f && !t.column_delimiters.empty())
                for (std::size_t k = run(random); k > 0; --k)
                    t.text += pick_from(t.column_delimiters);
            t.text += random_field(random);
        }
        // The last row may end at the text's end, with no row delimiter.
        if (r + 1 < rows || coin(random) != 0)
            for (std::size_t k = run(random); k > 0; --k)
                t.text += pick_from(t.row_delimiters);
    }
    return t;
}

// Random tables under every size of column-delimiter set from 0 to 20; the
// columns of each are asked for in a random order and combination, over one
// to three builds, and every built column must match the plain splitter.
TEST(columns, random_tables_match_the_plain_splitter)
{
    std::mt19937 random(2024);
    for (std::size_t set_size = 0; set_size <= 20; ++set_size) {
        for (int repeat = 0; repeat < 25; ++repeat) {
            const random_table r = make_random_table(random, set_size);
            const table t(r.text, r.column_delimiters, r.row_delimiters);
            std::vector<column_request> all;
            // Includes index widest, one past the last field of the widest row as written. A
            // leading delimiter can push a field there; without one that column lies past every
            // row.
            for (std::size_t c = 0; c <= r.widest; ++c) {
                all.push_back({c, column_kind::number});
                all.push_back({c, column_kind::string});
            }
            std::shuffle(all.begin(), all.end(), random);
            all.resize(std::uniform_int_distribution<std::size_t>(1, all.size())(random));

            txt::column_store store;
            std::vector<column_request> built;
            std::size_t done = 0;
            while (done < all.size()) {
                const std::size_t n = std::uniform_int_distribution<std::size_t>(1, all.size() - done)(random);
                std::vector<column_request> batch(all.begin() + static_cast<std::ptrdiff_t>(done),
                                                  all.begin() + static_cast<std::ptrdiff_t>(done + n));
                // Asking again for some that are built already changes nothing.
                if (!built.empty())
                    batch.push_back(built.front());
                store.build(t.grid, batch);
                // Takes the new requests from all and not from batch, which may end in a repeat of
                // built.front().
                built.insert(built.end(), all.begin() + static_cast<std::ptrdiff_t>(done),
                             all.begin() + static_cast<std::ptrdiff_t>(done + n));
                done += n;
                EXPECT_TRUE(store.missing(built).empty());
                // Columns of earlier batches are compared again too, so a build that disturbs one
                // of them shows.
                for (const column_request& c : built)
                    expect_column_matches(store, t, c);
                // The helper's ASSERTs do not end this test, so it stops here after the first bad
                // batch and prints the text that goes with it.
                if (HasFailure()) {
                    ADD_FAILURE() << set_size << " column delimiters, text " << testing::PrintToString(r.text);
                    return;
                }
            }
        }
    }
}

TEST(columns, missing_names_each_unbuilt_request_once_in_order)
{
    const table t("a|b|c\n1|2|3\n", "|");
    txt::column_store store;
    const std::vector<column_request> wanted = {{2, column_kind::string}, {0, column_kind::number},
                                                {2, column_kind::string}, {0, column_kind::string},
                                                {1, column_kind::number}};
    EXPECT_EQ(store.missing(wanted), (std::vector<column_request>{{2, column_kind::string},
                                                                  {0, column_kind::number},
                                                                  {0, column_kind::string},
                                                                  {1, column_kind::number}}));
    store.build(t.grid, {{0, column_kind::number}, {2, column_kind::string}});
    EXPECT_EQ(store.missing(wanted),
              (std::vector<column_request>{{0, column_kind::string}, {1, column_kind::number}}));
    EXPECT_EQ(store.number(0)->values()[1], 1.0);
    // A column built as one kind is not built as the other.
    EXPECT_EQ(store.string(0), nullptr);
    EXPECT_EQ(store.number(2), nullptr);
}

TEST(columns, building_again_rebuilds_nothing)
{
    const table t("id|price|city\n1|2.5|Rome\n2|x|Oslo\n3|4|Lima\n", "|");
    txt::column_store store;
    store.build(t.grid, {{1, column_kind::number}, {2, column_kind::string}});
    // These pointers are kept across the next build, which must leave both columns and the value
    // array where they are. Equal values alone would not tell a kept column from one converted
    // again.
    const txt::number_column* price = store.number(1);
    const txt::string_column* city = store.string(2);
    ASSERT_NE(price, nullptr);
    ASSERT_NE(city, nullptr);
    const double* values = price->values();

    store.build(t.grid, {{2, column_kind::string}, {0, column_kind::number}, {1, column_kind::number}});
    EXPECT_EQ(store.number(1), price);
    EXPECT_EQ(store.number(1)->values(), values);
    EXPECT_EQ(store.string(2), city);
    EXPECT_EQ(price->failed_row(), 2u);
    EXPECT_EQ(city->field(3).to_string(), "Lima");
    for (const column_request& r : std::vector<column_request>{
             {0, column_kind::number}, {1, column_kind::number}, {2, column_kind::string}})
        expect_column_matches(store, t, r);
}

TEST(columns, clear_then_build_on_another_grid_leaves_nothing_stale)
{
    // The first grid has three rows and the second four, with another delimiter, so anything left
    // over from the first build would show as a wrong failed row or a wrong field.
    const table first("a|b\n1|x\n2|y\n", "|");
    const table second("a,b,c\n7,8\n9,10,11\n12,13,14\n", ",");
    txt::column_store store;
    store.build(first.grid, {{0, column_kind::number}, {1, column_kind::string}});
    store.clear();
    EXPECT_EQ(store.number(0), nullptr);
    EXPECT_EQ(store.string(1), nullptr);
    EXPECT_EQ(store.missing({{0, column_kind::number}}).size(), 1u);

    store.build(second.grid, {{0, column_kind::number}, {1, column_kind::string}, {2, column_kind::string}});
    EXPECT_EQ(store.number(0)->failed_row(), 4u);
    EXPECT_EQ(store.number(0)->values()[3], 12.0);
    EXPECT_EQ(store.string(1)->field(1).to_string(), "8");
    EXPECT_EQ(store.string(2)->field(1).size(), 0u);
    for (const column_request& r : std::vector<column_request>{
             {0, column_kind::number}, {1, column_kind::string}, {2, column_kind::string}})
        expect_column_matches(store, second, r);
}

TEST(columns, a_number_and_a_string_column_of_one_field)
{
    const table t("n|v\n1|10\n2|20\n3|oops\n4|40\n", "|");
    txt::column_store store;
    store.build(t.grid, {{1, column_kind::number}, {1, column_kind::string}});
    EXPECT_EQ(store.number(1)->failed_row(), 3u);
    // The string column goes on past the number column's failure.
    EXPECT_EQ(store.string(1)->field(4).to_string(), "40");
    expect_column_matches(store, t, {1, column_kind::number});
    expect_column_matches(store, t, {1, column_kind::string});
}

TEST(columns, an_empty_grid_gives_empty_columns)
{
    const table t("", "|");
    txt::column_store store;
    store.build(t.grid, {{0, column_kind::number}, {0, column_kind::string}});
    ASSERT_NE(store.number(0), nullptr);
    // There is not even a header, so the row count, and with it the failed row, is 0; a text with
    // only a header gives 1.
    EXPECT_EQ(store.number(0)->failed_row(), 0u);
    ASSERT_NE(store.string(0), nullptr);
}

// The first number in statm is the size of the process's address space in pages, the same quantity
// that RLIMIT_AS limits. If it cannot be read, the test is marked failed and the result is 0.
std::size_t mapped_bytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
        ADD_FAILURE() << "cannot read /proc/self/statm";
    if (statm)
        std::fclose(statm);
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Caps the address space at what the process maps now plus `room`, so that a
// larger mapping fails; the old cap comes back on leaving.
class address_space_cap {
public:
    explicit address_space_cap(std::size_t room)
    {
        ::getrlimit(RLIMIT_AS, &old_);
        // Starts from the old limits so that the hard limit stays as it was. Only the soft limit
        // changes, and a process may raise that again without privilege up to the hard one, which
        // the destructor relies on.
        rlimit cap = old_;
        cap.rlim_cur = mapped_bytes() + room;
        ::setrlimit(RLIMIT_AS, &cap);
    }
    ~address_space_cap() { ::setrlimit(RLIMIT_AS, &old_); }
    address_space_cap(const address_space_cap&) = delete;
    address_space_cap& operator=(const address_space_cap&) = delete;

private:
    rlimit old_;
};

// Two new columns of 4 MB with room for one: the second fails, and the store
// is as it was, without the first; once there is room the same build works.
TEST(columns, allocation_failure_leaves_the_store_as_it_was)
{
    constexpr std::size_t data_rows = 500000;
    std::string text = "n|s\n";
    for (std::size_t g = 0; g < data_rows; ++g)
        text += "1|2\n";
    txt::token_grid grid;
    txt::token_grid::options opts;
    opts.column_delimiters = "|";
    ASSERT_TRUE(grid.load(text.data(), text.size(), opts));
    // Eight bytes for each row, the header included: 500001 rows make 4000008 bytes.
    const std::size_t column_bytes = grid.row_count() * 8;
    txt::column_store store;
    store.build(grid, {{1, column_kind::string}});
    const txt::string_column* kept = store.string(1);
    const std::vector<column_request> more = {{0, column_kind::number}, {1, column_kind::number}};
    {
        // Leaves room for 6000012 bytes. The first new column takes 4000008 of them, and the
        // 2000004 left are too few for the second. The cap ends with this block, before the later
        // build that needs the memory.
        const address_space_cap cap(column_bytes + column_bytes / 2);
        // Read just before the build, so the check below sees only what the failed build leaves
        // mapped. A first column still held would add 4000008 bytes, twice the growth at which the
        // check fails.
        const std::size_t before = mapped_bytes();
        EXPECT_THROW(store.build(grid, more), std::bad_alloc);
        EXPECT_LT(mapped_bytes(), before + column_bytes / 2) << "the first new column's memory is returned";
    }
    EXPECT_EQ(store.missing(more), more);
    EXPECT_EQ(store.number(0), nullptr);
    EXPECT_EQ(store.number(1), nullptr);
    EXPECT_EQ(store.string(1), kept);
    EXPECT_EQ(kept->field(data_rows).to_string(), "2");

    store.build(grid, more);
    EXPECT_EQ(store.number(1)->failed_row(), grid.row_count());
    EXPECT_EQ(store.number(1)->values()[data_rows], 2.0);
    EXPECT_EQ(store.number(0)->values()[data_rows], 1.0);
}

} // namespace
