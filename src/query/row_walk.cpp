#include "query/row_walk.hpp"

#include "engine/tabsift.hpp"
#include "query/result_rows.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Where a row's value comes from, and the variable it goes to.
struct number_copy {
    const double* values;
    double* slot;
};

struct string_copy {
    const txt::string_column* column;
    std::string* slot;
};

// The marked columns' built values, copied into their variables row by row:
// an assignment in the filter changes its own row's evaluation only.
class row_values {
public:
    explicit row_values(tabsift& engine)
    {
        for (std::size_t i = 0; i < engine.column_list.size(); ++i) {
            tabsift::column_properties& c = engine.column_list[i];
            if (!c.active)
                continue;
            if (c.type == tabsift::column_type::number) {
                const txt::number_column& built = *engine.built_columns.number(i);
                numbers_.push_back({built.values(), &c.number_value});
                if (built.failed_row() < stop_row_) {
                    stop_row_ = built.failed_row();
                    stop_column_ = i;
                }
            } else if (c.type == tabsift::column_type::string) {
                strings_.push_back({engine.built_columns.string(i), &c.string_value});
            }
        }
        stop_row_ = std::min(stop_row_, engine.grid.row_count());
    }

    void load(std::size_t g) const
    {
        for (const number_copy& n : numbers_)
            *n.slot = n.values[g];
        for (const string_copy& s : strings_) {
            const txt::field_range field = s.column->field(g);
            s.slot->assign(field.begin, field.size());
        }
    }

    bool one_number() const { return numbers_.size() == 1 && strings_.empty(); }
    auto one_number_loader() const
    {
        return [values = numbers_[0].values, slot = numbers_[0].slot](std::size_t g) { *slot = values[g]; };
    }

    // The first row where a marked number column has no number (the row
    // count when there is none), and the lowest such column of that row.
    std::size_t stop_row() const { return stop_row_; }
    std::size_t stop_column() const { return stop_column_; }

private:
    std::vector<number_copy> numbers_;
    std::vector<string_copy> strings_;
    std::size_t stop_row_ = static_cast<std::size_t>(-1);
    std::size_t stop_column_ = 0;
};

void report(tabsift& engine, std::string message)
{
    engine.last_error = std::move(message);
    std::cout << engine.last_error << std::endl;
}

// Rows from g up to `stop`: each row's values loaded and the filter
// evaluated, with g left at the row where the walk stopped, also when the
// evaluation throws. Counting adds without a branch (half the rows of a
// typical filter match, in no order a branch could predict); printing calls
// `print(g)` for a row whose value is exactly 1, and false from it ends the
// walk there.
template <typename Load>
void count_rows(std::size_t& g, std::size_t stop, const exprtk::expression<double>& filter, const Load& load,
                std::uint64_t& matches)
{
    for (; g < stop; ++g) {
        load(g);
        matches += filter.value() == 1.0;
    }
}

template <typename Load, typename Print>
void print_rows(std::size_t& g, std::size_t stop, const exprtk::expression<double>& filter, const Load& load,
                const Print& print)
{
    for (; g < stop; ++g) {
        load(g);
        if (filter.value() == 1.0 && !print(g))
            return;
    }
}

// Either walk, with a loader of its own for the commonest filters, which
// use one number column and nothing else.
template <typename Walk>
void with_loader(const row_values& values, const Walk& walk)
{
    if (values.one_number())
        walk(values.one_number_loader());
    else
        walk([&values](std::size_t row) { values.load(row); });
}

} // namespace

std::uint64_t walk_rows(tabsift& engine, const std::function<bool(std::size_t)>& selected, bool count_mode)
{
    const std::size_t row_count = engine.grid.row_count();
    if (row_count < 2)
        return 0;
    std::uint64_t matches = 0;
    std::size_t g = 1;
    std::optional<result_rows> lines;
    try {
        engine.prepare_columns();
        const row_values values(engine);
        const std::size_t stop = values.stop_row();
        const exprtk::expression<double>& filter = engine.expression;
        if (count_mode) {
            with_loader(values, [&](const auto& load) { count_rows(g, stop, filter, load, matches); });
        } else {
            std::vector<std::size_t> printed;
            for (std::size_t i = 0; i < engine.column_list.size(); ++i)
                if (selected(i))
                    printed.push_back(i);
            lines.emplace(engine.grid, std::move(printed), engine.column_list.size(), engine.output_delimiter);
            // Nothing more can be shown once standard output has failed.
            const auto print = [&](std::size_t row) {
                if (!lines->add(row))
                    return false;
                ++matches;
                return true;
            };
            with_loader(values, [&](const auto& load) { print_rows(g, stop, filter, load, print); });
            lines->flush();
        }
        if (g == stop && stop < row_count) {
            const std::size_t i = values.stop_column();
            report(engine, "Error: Failed to process element at row/col[" + std::to_string(g) + "," +
                               std::to_string(i) + "]  value:" + engine.grid.row(g).field_or_empty(i).to_string());
        }
    } catch (const std::exception& e) {
        if (lines)
            lines->flush();
        report(engine, "Error: Failed to evaluate filter at row[" + std::to_string(g) + "]: " + e.what());
    }
    engine.current_row = engine.grid.row(g < row_count ? g : row_count - 1);
    return matches;
}
