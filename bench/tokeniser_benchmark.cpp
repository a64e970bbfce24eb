// The tokeniser alone: token_grid::load over the in-memory table, in bytes
// of text per second.
#include "micro_data.hpp"

#include <benchmark/benchmark.h>

namespace {

void tokenise_table(benchmark::State& state)
{
    const std::string& table = bench::micro_table();
    const txt::token_grid::options options = bench::pipe_options();
    txt::token_grid grid;
    for (auto _ : state) {
        grid.load(table.data(), table.size(), options);
        benchmark::DoNotOptimize(grid.row_count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
    state.counters["rows"] = static_cast<double>(grid.row_count());
}
BENCHMARK(tokenise_table)->Unit(benchmark::kMillisecond);

} // namespace
