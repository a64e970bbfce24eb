// txt::string_to_double over every field of one number column, in
// nanoseconds per field: the id, price, qty and ratio columns differ in
// length and in having a fraction.
#include "micro_data.hpp"

#include "text/number.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void convert_column(benchmark::State& state)
{
    const auto column = static_cast<std::size_t>(state.range(0));
    const txt::token_grid& grid = bench::micro_grid();
    std::vector<txt::field_range> fields;
    fields.reserve(grid.row_count());
    for (std::size_t g = 1; g < grid.row_count(); ++g)
        fields.push_back(grid.row(g).field(column));

    for (auto _ : state) {
        double sum = 0.0;
        for (const txt::field_range& field : fields) {
            double value = 0.0;
            txt::string_to_double(field.begin, field.end, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(grid.row(0).field(column).to_string());
    state.counters["per_field"] = benchmark::Counter(static_cast<double>(fields.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(convert_column)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
