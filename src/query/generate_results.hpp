// Answers one query: walks the data rows, evaluates the compiled filter on
// each, prints or counts the rows whose value is exactly 1, and ends with
// the summary of the number of results and the time taken.
#pragma once

#include "query/row_walk.hpp"
#include "text/timer.hpp"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iostream>

class tabsift;

template <typename Allocator, template <typename, typename> class Sequence>
void generate_results(const Sequence<bool, Allocator>& selection, tabsift& engine, bool count_mode)
{
    txt::timer timer;
    timer.start();
    const std::uint64_t match_count = walk_rows(
        engine, [&selection](std::size_t i) { return i < selection.size() && selection[i]; }, count_mode);
    timer.stop();
    std::cout << "---------------------\n";
    std::printf("Number of results: %" PRIu64 "\nTime: %8.5fms\n", match_count, timer.time_ms());
}
