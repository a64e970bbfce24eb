// Walks the data rows, evaluates the compiled filter on each, and prints or
// counts the rows whose value is exactly 1.
#pragma once

#include "engine/tabsift.hpp"
#include "text/timer.hpp"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

template <typename Allocator, template <typename, typename> class Sequence>
void generate_results(const Sequence<bool, Allocator>& selection, tabsift& engine, bool count_mode)
{
    txt::timer timer;
    timer.start();

    const std::size_t row_count = engine.grid.row_count();
    std::string output_line;
    output_line.reserve(1024);
    std::uint64_t match_count = 0;

    // Which columns to convert and to print are fixed for the whole walk.
    std::vector<std::size_t> converted;
    std::vector<std::size_t> printed;
    for (std::size_t i = 0; i < engine.column_list.size(); ++i) {
        if (engine.column_list[i].active)
            converted.push_back(i);
        if (!count_mode && i < selection.size() && selection[i])
            printed.push_back(i);
    }
    const std::string& delimiter = engine.output_delimiter;
    const bool single_delimiter = delimiter.size() == 1;

    for (std::size_t g = 1; g < row_count; ++g) {
        engine.current_row = engine.grid.row(g);
        const txt::token_grid::row_type& row = engine.current_row;

        bool converted_all = true;
        // Both lists are in column order: one cursor each scans the row once.
        txt::field_cursor converted_fields(row);
        for (const std::size_t i : converted) {
            // A row shorter than the header reads its missing fields as empty.
            const txt::field_range field = converted_fields.seek(i);
            if (!engine.column_list[i].converter(field.begin, field.end)) {
                engine.last_error = "Error: Failed to process element at row/col[" + std::to_string(g) + "," +
                                    std::to_string(i) + "]  value:" + field.to_string();
                std::cout << engine.last_error << std::endl;
                converted_all = false;
                break;
            }
        }
        if (!converted_all)
            break;

        if (engine.expression.value() != 1.0)
            continue;
        if (!count_mode) {
            output_line.clear();
            // Neighbouring fields that the file already separates by exactly
            // the output delimiter are copied as one span of bytes.
            txt::field_range span{nullptr, nullptr};
            txt::field_cursor printed_fields(row);
            for (std::size_t k = 0; k < printed.size(); ++k) {
                const txt::field_range field = printed_fields.seek(printed[k]);
                if (k && single_delimiter && printed[k] == printed[k - 1] + 1 && field.begin == span.end + 1 &&
                    *span.end == delimiter[0]) {
                    span.end = field.end;
                    continue;
                }
                if (k) {
                    output_line.append(span.begin, span.size());
                    output_line += delimiter;
                }
                span = field;
            }
            if (!printed.empty())
                output_line.append(span.begin, span.size());
            output_line += '\n';
            std::cout.write(output_line.data(), static_cast<std::streamsize>(output_line.size()));
        }
        ++match_count;
    }

    timer.stop();
    std::cout << "---------------------\n";
    std::printf("Number of results: %" PRIu64 "\nTime: %8.5fms\n", match_count, timer.time_ms());
}
