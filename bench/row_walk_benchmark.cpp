// The query walk without exprtk: fetch each data row from the grid, find the
// fields a filter uses with one cursor per row and convert them through
// txt::value as the engine does, in nanoseconds per row. Arguments: 1 is
// Q1's price; 2 is Q2's qty and city.
#include "micro_data.hpp"

#include "text/value.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void walk_rows(benchmark::State& state)
{
    const txt::token_grid& grid = bench::micro_grid();
    double price = 0.0;
    double qty = 0.0;
    std::string city;
    // In column order, as a cursor passes them.
    std::vector<std::pair<std::size_t, txt::value>> converters;
    if (state.range(0) == 1) {
        converters.emplace_back(1, txt::value(txt::value::type_holder<double>(price)));
        state.SetLabel("price");
    } else {
        converters.emplace_back(2, txt::value(txt::value::type_holder<double>(qty)));
        converters.emplace_back(4, txt::value(txt::value::type_holder<std::string>(city)));
        state.SetLabel("qty, city");
    }

    const std::size_t row_count = grid.row_count();
    for (auto _ : state) {
        std::size_t kept = 0;
        for (std::size_t g = 1; g < row_count; ++g) {
            txt::field_cursor cursor(grid.row(g));
            for (const auto& [column, convert] : converters) {
                const txt::field_range field = cursor.seek(column);
                convert(field.begin, field.end);
            }
            kept += price > 500.0 || (qty < 10.0 && city.size() == 5);
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(row_count - 1),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(walk_rows)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
