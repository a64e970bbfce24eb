// The token grid and columns built from it, on random bytes and random
// delimiter sets, must give the rows and fields of a plain byte-by-byte
// splitter, and each field converted afresh with string_to_double.
//
// Input: byte 0 gives the number of column delimiters (0 to 31), byte 1 the
// number of row delimiters (0 to 7); those delimiter bytes follow, and the
// rest is the text. The text is indexed in place, in the buffer libFuzzer
// hands over, so that any read past its end is caught.
#include "support/reference_split.hpp"
#include "text/columns.hpp"
#include "text/number.hpp"
#include "text/token_grid.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using support::rows_type;

[[noreturn]] void mismatch(const char* what, std::size_t row, std::size_t field)
{
    std::fprintf(stderr, "token grid mismatch: %s at row %zu field %zu\n", what, row, field);
    std::abort();
}

bool inside(const txt::field_range& f, const char* begin, const char* end)
{
    return f.begin >= begin && f.end <= end && f.begin <= f.end;
}

void check_grid(const txt::token_grid& grid, const rows_type& expected, const char* begin, const char* end)
{
    if (grid.row_count() != expected.size())
        mismatch("row count", grid.row_count(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const txt::token_grid::row_type row = grid.row(r);
        if (row.index() != r)
            mismatch("row index", r, 0);
        if (row.size() != expected[r].size())
            mismatch("field count", r, row.size());
        txt::field_cursor cursor(row);
        txt::field_range next;
        for (std::size_t f = 0; f < row.size(); ++f) {
            const txt::field_range field = row.field(f);
            if (!inside(field, row.begin(), row.end()) || !inside({row.begin(), row.end()}, begin, end))
                mismatch("field outside the row or the text", r, f);
            if (field.to_string() != expected[r][f])
                mismatch("field bytes", r, f);
            if (!cursor.next(next) || next.begin != field.begin || next.end != field.end)
                mismatch("cursor and field disagree", r, f);
        }
        if (cursor.next(next))
            mismatch("cursor goes past the last field", r, row.size());
        const txt::field_range past = row.field_or_empty(row.size());
        if (past.begin != row.end() || past.end != row.end())
            mismatch("missing field is not an empty range at the row's end", r, row.size());
    }
}

// Number and string columns 0 to 3 (past the fields of most rows), built in
// one call, against the reference fields.
void check_columns(const txt::token_grid& grid, const rows_type& expected)
{
    std::vector<txt::column_request> requests;
    for (std::size_t c = 0; c < 4; ++c) {
        requests.push_back({c, txt::column_kind::number});
        requests.push_back({c, txt::column_kind::string});
    }
    txt::column_store store;
    store.build(grid, requests);
    static const std::string empty;
    for (std::size_t c = 0; c < 4; ++c) {
        const txt::number_column* numbers = store.number(c);
        const txt::string_column* strings = store.string(c);
        if (!numbers || !strings)
            mismatch("column not built", 0, c);
        std::size_t failed = expected.size();
        for (std::size_t g = 1; g < expected.size(); ++g) {
            const std::string& field = c < expected[g].size() ? expected[g][c] : empty;
            if (strings->field(g).to_string() != field)
                mismatch("string column", g, c);
            double value = 0.0;
            if (failed == expected.size()) {
                if (!txt::string_to_double(field.data(), field.data() + field.size(), value))
                    failed = g;
                else if (std::memcmp(&value, &numbers->values()[g], sizeof value) != 0)
                    mismatch("number column", g, c);
            }
        }
        if (numbers->failed_row() != failed)
            mismatch("number column's failed row", numbers->failed_row(), c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t column_count = data[0] & 31u;
    const std::size_t row_count = data[1] & 7u;
    if (size < 2 + column_count + row_count)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    txt::token_grid::options options;
    options.column_delimiters.assign(bytes + 2, column_count);
    options.row_delimiters.assign(bytes + 2 + column_count, row_count);
    const char* text = bytes + 2 + column_count + row_count;
    const std::size_t text_size = size - 2 - column_count - row_count;

    const rows_type expected =
        support::reference_split(std::string_view(text, text_size), options.column_delimiters, options.row_delimiters);
    txt::token_grid grid;
    grid.load(text, text_size, options);
    check_grid(grid, expected, text, text + text_size);
    check_columns(grid, expected);
    return 0;
}
