// The lines of a query's matching rows: each row's selected fields, found in
// its bytes, joined by the output delimiter, gathered into large writes to
// standard output.
//
// Fields come out in file column order; a row shorter than the header prints
// its missing fields empty. Where the file already joins neighbouring
// selected fields by exactly the output delimiter, their bytes are copied as
// one span: a whole row that is already what would be printed is one copy.
#pragma once

#include "text/byte_set.hpp"
#include "text/token_grid.hpp"

#include <cstddef>
#include <string>
#include <vector>

class result_rows {
public:
    // `printed` holds the selected column indices in increasing order, of
    // the `columns` that there are.
    result_rows(const txt::token_grid& grid, std::vector<std::size_t> printed, std::size_t columns,
                const std::string& delimiter);

    // Adds the line of grid row `g`. False once standard output has failed.
    bool add(std::size_t g)
    {
        append_line(g);
        return lines_.size() < flush_size || flush();
    }

    // Writes out the lines gathered so far. False once standard output has
    // failed.
    bool flush();

private:
    static constexpr std::size_t flush_size = 1 << 16;

    void append_line(std::size_t g);

    const txt::token_grid& grid_;
    const std::vector<std::size_t> printed_;
    const std::string& delimiter_;
    // When every column is printed with a one-byte delimiter, a row that the
    // file already joins by that byte is copied whole.
    const std::size_t whole_row_fields_;
    const txt::byte_set separator_;
    // Then every delimiter of a row is one of the output delimiter.
    const bool separator_is_column_delimiters_;
    std::string lines_;
};
