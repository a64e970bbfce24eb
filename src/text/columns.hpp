// Columns built on demand from a loaded token grid, for a walk over its data
// rows (grid rows 1 on; row 0 is the header) that reads fields by position
// instead of searching each row for them. A number column holds each row's
// field as a double, 8 bytes per row; a string column where each row's field
// lies, 8 bytes per row. One pass over the rows builds every column asked for
// at once, and the store keeps them until it is cleared.
//
// A row with fewer fields than a column's index reads that field as empty:
// an empty string, and no number.
//
// Columns belong to the grid they were built from: clear the store whenever
// that grid is loaded again or cleared.
#pragma once

#include "text/page_memory.hpp"
#include "text/token_grid.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace txt {

enum class column_kind : unsigned char { number, string };

struct column_request {
    std::size_t column;
    column_kind kind;

    bool operator==(const column_request& other) const { return column == other.column && kind == other.kind; }
};

class number_column {
public:
    std::size_t column() const { return column_; }

    // values()[g] is row g's field as txt::string_to_double reads it, for
    // 1 <= g < failed_row(); later entries are unset.
    const double* values() const { return static_cast<const double*>(values_.data()); }

    // The first data row whose field is no number, or the grid's row count
    // when every one is.
    std::size_t failed_row() const { return failed_row_; }

private:
    friend class column_store;

    std::size_t column_ = 0;
    std::size_t failed_row_ = 0;
    page_memory values_;
};

class string_column {
public:
    std::size_t column() const { return column_; }

    // Row g's field, 1 <= g < the grid's row count: an empty range at the
    // row's end when the row has no such field.
    field_range field(std::size_t g) const
    {
        const span s = static_cast<const span*>(spans_.data())[g];
        if (s.offset != escape) {
            const char* begin = grid_->row_begin(g) + s.offset;
            return {begin, begin + s.length};
        }
        return grid_->row(g).field_or_empty(column_);
    }

private:
    friend class column_store;

    // A field's place within its row. A field that begins 4 GiB or more into
    // its row, or is longer, is marked by `escape` and found in the row's
    // bytes when asked for.
    struct span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    static constexpr std::uint32_t escape = 0xffffffff;

    std::size_t column_ = 0;
    const token_grid* grid_ = nullptr;
    page_memory spans_;
};

class column_store {
public:
    // Forget every column and return its memory.
    void clear();

    // Those of `wanted` that are not built yet, each once, in the order given.
    std::vector<column_request> missing(const std::vector<column_request>& wanted) const;

    // Build every requested column not built yet, in one pass over the data
    // rows of `grid`; a column already built is kept as it is. Throws
    // std::bad_alloc when memory runs out, and then the store is as it was.
    void build(const token_grid& grid, const std::vector<column_request>& requests);

    // A built column, or null. The column and its arrays stay where they are
    // until clear().
    const number_column* number(std::size_t column) const;
    const string_column* string(std::size_t column) const;

private:
    std::vector<std::unique_ptr<number_column>> numbers_;
    std::vector<std::unique_ptr<string_column>> strings_;
};

} // namespace txt
