// The walk of one query over the data rows: the marked columns' values come
// from columns built once per load (the first query that needs a column
// builds it), are copied into the filter's variables row by row, and the
// rows whose value is exactly 1 are counted or printed.
//
// The walk ends early, with its message on standard output and in
// last_error:
// - at the first row where a marked number column has no number (the lowest
//   such column of that row is named, with its field);
// - at the row where the filter's evaluation throws (a string range past its
//   string's end, memory that cannot be had; row 1 when the columns cannot
//   be built);
// - and, silently, once standard output has failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class tabsift;

// `selected(i)` tells whether column i is printed; it is not asked in count
// mode. Returns the number of matching rows reached.
std::uint64_t walk_rows(tabsift& engine, const std::function<bool(std::size_t)>& selected, bool count_mode);
