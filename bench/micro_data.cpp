/*
 * Builds the shared table and its grid on first use, then hands out the same objects.
 */
#include "micro_data.hpp"

#include "data_rows.hpp"

namespace bench {

const std::string& micro_table()
{
    static const std::string table = make_table(micro_row_count);
    return table;
}

txt::token_grid::options pipe_options()
{
    txt::token_grid::options options;
    options.row_delimiters = "\n\r";
    options.column_delimiters = "|";
    return options;
}

const txt::token_grid& micro_grid()
{
    static txt::token_grid grid;
    // A static's initialiser runs once; the grid's rows point into micro_table()'s string, which
    // lives on.
    static const bool loaded = grid.load(micro_table().data(), micro_table().size(), pipe_options());
    static_cast<void>(loaded);
    return grid;
}

} // namespace bench
