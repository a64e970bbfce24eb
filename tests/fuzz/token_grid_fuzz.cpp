// The token grid on random bytes and random delimiter sets must give the
// rows and fields of a plain byte-by-byte splitter.
//
// Input: byte 0 gives the number of column delimiters (0 to 31), byte 1 the
// number of row delimiters (0 to 7); those delimiter bytes follow, and the
// rest is the text. The text is tokenised in place, in the buffer libFuzzer
// hands over, so that any read past its end is caught.
#include "support/reference_split.hpp"
#include "text/token_grid.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using support::rows_type;

[[noreturn]] void mismatch(const char* what, std::size_t row, std::size_t field)
{
    std::fprintf(stderr, "token grid mismatch: %s at row %zu field %zu\n", what, row, field);
    std::abort();
}

void check(const txt::token_grid& grid, const rows_type& expected, const char* begin, const char* end)
{
    if (grid.row_count() != expected.size())
        mismatch("row count", grid.row_count(), expected.size());
    std::size_t fields = 0;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const txt::token_grid::row_type row = grid.row(r);
        if (row.index() != r)
            mismatch("row index", r, 0);
        if (row.size() != expected[r].size())
            mismatch("field count", r, row.size());
        for (std::size_t f = 0; f < row.size(); ++f) {
            const txt::field_range field = row.field(f);
            if (field.begin < begin || field.end > end || field.begin > field.end)
                mismatch("field outside the text", r, f);
            if (field.to_string() != expected[r][f])
                mismatch("field bytes", r, f);
        }
        const txt::field_range past = row.field_or_empty(row.size());
        if (past.begin != past.end || past.begin < begin || past.end > end)
            mismatch("missing field is not an empty range in the text", r, row.size());
        fields += row.size();
    }
    if (grid.field_count() != fields)
        mismatch("total field count", grid.field_count(), fields);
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
    check(grid, expected, text, text + text_size);
    return 0;
}
