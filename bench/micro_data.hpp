// The in-memory table the micro-benchmarks share: the generator's rows, made
// once per process, and a grid over them.
#pragma once

#include "text/token_grid.hpp"

#include <string>

namespace bench {

constexpr std::uint64_t micro_row_count = 1000000;

// The header and micro_row_count rows, as generate_data writes them.
const std::string& micro_table();

// The options tabsift loads the table with: "|" between fields.
txt::token_grid::options pipe_options();

// micro_table() tokenised once.
const txt::token_grid& micro_grid();

} // namespace bench
