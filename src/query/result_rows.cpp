/*
 * Turns a grid row into one output line, as a single copy where the row's bytes already match and
 * otherwise by merging neighbouring fields into spans. Lines collect in one string, which flush()
 * hands to standard output and empties.
 */
#include "query/result_rows.hpp"

#include "query/output.hpp"

#include <utility>

namespace {

bool every_column(const std::vector<std::size_t>& printed, std::size_t columns)
{
    if (printed.size() != columns)
        return false;
    for (std::size_t k = 0; k < printed.size(); ++k)
        if (printed[k] != k)
            return false;
    return true;
}

} // namespace

// Members initialise in declaration order, so printed_ is filled before every_column reads it, and
// separator_ before it is compared. Zero in whole_row_fields_ turns the whole-row copy off. The
// grid and the delimiter are held by reference and must outlive this object.
result_rows::result_rows(const txt::token_grid& grid, std::vector<std::size_t> printed, std::size_t columns,
                         const std::string& delimiter)
    : grid_(grid), printed_(std::move(printed)), delimiter_(delimiter),
      whole_row_fields_(delimiter.size() == 1 && every_column(printed_, columns) ? columns : 0),
      separator_(delimiter, {}), separator_is_column_delimiters_(separator_ == grid.column_delimiters())
{
    lines_.reserve(flush_size + 1024);
}

void result_rows::append_line(std::size_t g)
{
    const txt::token_grid::row_type row = grid_.row(g);
    if (whole_row_fields_ && (separator_is_column_delimiters_ ? row.joined(whole_row_fields_)
                                                               : row.joined_by(separator_, whole_row_fields_))) {
        lines_.append(row.begin(), row.end());
        lines_ += '\n';
        return;
    }
    txt::field_cursor cursor(row);
    const bool joinable = delimiter_.size() == 1;
    // The span of file bytes not yet copied, and the column of its last field.
    txt::field_range span{nullptr, nullptr};
    std::size_t last = 0;
    for (std::size_t k = 0; k < printed_.size(); ++k) {
        const std::size_t column = printed_[k];
        const txt::field_range field = cursor.seek(column);
        // With a comma delimiter, row a,b,c,d and columns 0, 1 and 3 printed, b extends the span
        // to "a,b"; column 3 does not follow 1, so that span and a comma are written and a new
        // span starts at d. The position test comes first, so *span.end is read only when it is
        // the byte just before this field.
        if (k && joinable && column == last + 1 && field.begin == span.end + 1 && *span.end == delimiter_[0]) {
            span.end = field.end;
        } else {
            if (k) {
                lines_.append(span.begin, span.size());
                lines_ += delimiter_;
            }
            span = field;
        }
        last = column;
    }
    // The loop writes a span only when the next one starts, so the last is still pending here.
    if (!printed_.empty())
        lines_.append(span.begin, span.size());
    lines_ += '\n';
}

bool result_rows::flush()
{
    const bool written = write_standard_output(lines_);
    lines_.clear();
    return written;
}
