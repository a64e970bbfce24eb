// Columns built on demand over the in-memory table, and walks that read
// them, in nanoseconds per data row. Builds: 1 is the price number column,
// 4 the city string column. Each build starts from an empty store, so it
// includes taking the column's pages from the kernel.
#include "micro_data.hpp"

#include "text/columns.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

benchmark::Counter per_row(std::size_t rows)
{
    return benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

void build_column(benchmark::State& state)
{
    const txt::token_grid& grid = bench::micro_grid();
    const auto column = static_cast<std::size_t>(state.range(0));
    const txt::column_kind kind = column == 4 ? txt::column_kind::string : txt::column_kind::number;
    txt::column_store store;
    for (auto _ : state) {
        store.clear();
        store.build(grid, {{column, kind}});
        benchmark::ClobberMemory();
    }
    state.SetLabel(grid.row(0).field(column).to_string());
    state.counters["per_row"] = per_row(grid.row_count() - 1);
}
BENCHMARK(build_column)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Both columns of Q2 (qty and city) in one pass.
void build_two_columns(benchmark::State& state)
{
    const txt::token_grid& grid = bench::micro_grid();
    txt::column_store store;
    for (auto _ : state) {
        store.clear();
        store.build(grid, {{2, txt::column_kind::number}, {4, txt::column_kind::string}});
        benchmark::ClobberMemory();
    }
    state.SetLabel("qty, city");
    state.counters["per_row"] = per_row(grid.row_count() - 1);
}
BENCHMARK(build_two_columns)->Unit(benchmark::kMillisecond);

const txt::column_store& built_columns()
{
    static txt::column_store store;
    static const bool built = [] {
        store.build(bench::micro_grid(), {{1, txt::column_kind::number}, {4, txt::column_kind::string}});
        return true;
    }();
    static_cast<void>(built);
    return store;
}

// Each row's price copied into a double, as a walk feeds a filter variable.
void walk_number_column(benchmark::State& state)
{
    const txt::number_column& price = *built_columns().number(1);
    const std::size_t rows = price.failed_row();
    double value = 0.0;
    for (auto _ : state) {
        std::size_t kept = 0;
        for (std::size_t g = 1; g < rows; ++g) {
            value = price.values()[g];
            benchmark::DoNotOptimize(value);
            kept += value > 500.0;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetLabel("price");
    state.counters["per_row"] = per_row(rows - 1);
}
BENCHMARK(walk_number_column)->Unit(benchmark::kMillisecond);

// Each row's city assigned into a std::string, as a walk feeds a string
// variable.
void walk_string_column(benchmark::State& state)
{
    const txt::string_column& city = *built_columns().string(4);
    const std::size_t rows = bench::micro_grid().row_count();
    std::string value;
    for (auto _ : state) {
        std::size_t kept = 0;
        for (std::size_t g = 1; g < rows; ++g) {
            const txt::field_range f = city.field(g);
            value.assign(f.begin, f.end);
            kept += value.size() == 5;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetLabel("city");
    state.counters["per_row"] = per_row(rows - 1);
}
BENCHMARK(walk_string_column)->Unit(benchmark::kMillisecond);

} // namespace
