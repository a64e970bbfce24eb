/*
 * Turns fields of a token grid into per-column arrays that are looked up later by column index. A
 * build first drops the requests already met, then allocates every array, fills them all in one
 * walk over the data rows, and only then hands the finished columns to the store. Look-ups are
 * linear searches over the columns held and return null for one not built.
 */
#include "text/columns.hpp"

#include "text/number.hpp"

#include <algorithm>

namespace txt {

// Destroys the columns, so pointers obtained earlier from number() or string() dangle afterwards.
void column_store::clear()
{
    numbers_.clear();
    strings_.clear();
}

std::vector<column_request> column_store::missing(const std::vector<column_request>& wanted) const
{
    std::vector<column_request> result;
    for (const column_request& r : wanted) {
        const bool built = r.kind == column_kind::number ? number(r.column) != nullptr : string(r.column) != nullptr;
        // Searching the result as well drops repeats: with string column 5 built, number 2, number
        // 2, string 5 gives just number 2.
        if (!built && std::find(result.begin(), result.end(), r) == result.end())
            result.push_back(r);
    }
    return result;
}

const number_column* column_store::number(std::size_t column) const
{
    for (const auto& c : numbers_)
        if (c->column_ == column)
            return c.get();
    return nullptr;
}

const string_column* column_store::string(std::size_t column) const
{
    for (const auto& c : strings_)
        if (c->column_ == column)
            return c.get();
    return nullptr;
}

void column_store::build(const token_grid& grid, const std::vector<column_request>& requests)
{
    const std::vector<column_request> to_build = missing(requests);
    if (to_build.empty())
        return;
    const std::size_t rows = grid.row_count();

    // Everything that can fail is allocated before the store changes: the
    // new columns, and room in the store to take them.
    struct target {
        std::size_t column;
        double* values;              // a number column's, or null
        std::size_t* failed_row;     // a number column's
        string_column::span* spans;  // a string column's, or null
    };
    std::vector<std::unique_ptr<number_column>> new_numbers;
    std::vector<std::unique_ptr<string_column>> new_strings;
    std::vector<target> targets;
    targets.reserve(to_build.size());
    for (const column_request& r : to_build) {
        if (r.kind == column_kind::number) {
            auto c = std::make_unique<number_column>();
            c->column_ = r.column;
            // The row count stands for "no failure" until the pass meets one.
            c->failed_row_ = rows;
            c->values_.resize(rows * sizeof(double));
            // Every row's entry up to the first failing one is written,
            // nearly always all: the pages in one call, not a fault each.
            c->values_.prefault();
            // These pointers lead into the heap object, so they stay valid when the unique_ptr is
            // moved below.
            targets.push_back({r.column, static_cast<double*>(c->values_.data()), &c->failed_row_, nullptr});
            new_numbers.push_back(std::move(c));
        } else {
            auto c = std::make_unique<string_column>();
            c->column_ = r.column;
            // Only the address is kept, and field() reads through it later, so the grid must
            // outlive the column and not move.
            c->grid_ = &grid;
            c->spans_.resize(rows * sizeof(string_column::span));
            // Every row's entry is written.
            c->spans_.prefault();
            targets.push_back({r.column, nullptr, nullptr, static_cast<string_column::span*>(c->spans_.data())});
            new_strings.push_back(std::move(c));
        }
    }
    numbers_.reserve(numbers_.size() + new_numbers.size());
    strings_.reserve(strings_.size() + new_strings.size());

    // In column order, so that one cursor per row passes each field once.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const target& a, const target& b) { return a.column < b.column; });
    const char* const text_end = grid.text_end();
    // String targets are never removed, so the walk ends early only when every target was a number
    // column and all have failed.
    for (std::size_t g = 1; g < rows && !targets.empty(); ++g) {
        const token_grid::row_type row = grid.row(g);
        field_cursor cursor(row);
        field_range field{};
        std::size_t at = static_cast<std::size_t>(-1);
        for (std::size_t k = 0; k < targets.size();) {
            target& t = targets[k];
            // A column wanted both as number and as string is sought once; its second target
            // reuses the field.
            if (t.column != at) {
                field = cursor.seek(t.column);
                at = t.column;
            }
            if (t.values) {
                if (!string_to_double(field.begin, field.end, text_end, t.values[g])) {
                    // A number column ends at its first failure.
                    *t.failed_row = g;
                    // The next target slides into place k, so k is not advanced, and the column
                    // order the cursor relies on is kept.
                    targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(k));
                    continue;
                }
            } else {
                const std::size_t offset = static_cast<std::size_t>(field.begin - row.begin());
                const std::size_t length = field.size();
                // The offset must stay below escape because field() tests it alone; the length may
                // equal it. In "ab|123" split at '|', column 1 is stored as {3, 3}.
                t.spans[g] = offset < string_column::escape && length <= string_column::escape
                                 ? string_column::span{static_cast<std::uint32_t>(offset),
                                                       static_cast<std::uint32_t>(length)}
                                 : string_column::span{string_column::escape, 0};
            }
            ++k;
        }
    }

    // Room was reserved above, so these moves cannot throw and leave the store half extended.
    for (auto& c : new_numbers)
        numbers_.push_back(std::move(c));
    for (auto& c : new_strings)
        strings_.push_back(std::move(c));
}

} // namespace txt
