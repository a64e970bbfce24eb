// Plain byte-by-byte splitters, the models that the token grid and the query
// parser are checked against in the unit tests and the fuzz targets.
//
// reference_split: a row ends at any run of row-delimiter bytes, a run of
// column-delimiter bytes inside a row is one separator, a delimiter at a
// row's start or end gives an empty first or last field, and a byte that is
// in both sets ends rows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// The row delimiters that tabsift loads every file with.
inline const std::string line_ends = "\n\r";

using rows_type = std::vector<std::vector<std::string>>;

inline rows_type reference_split(std::string_view text, std::string_view column_delimiters,
                                 std::string_view row_delimiters)
{
    bool is_row[256] = {};
    bool is_column[256] = {};
    for (const char c : column_delimiters)
        is_column[static_cast<unsigned char>(c)] = true;
    for (const char c : row_delimiters) {
        is_row[static_cast<unsigned char>(c)] = true;
        is_column[static_cast<unsigned char>(c)] = false;
    }
    const auto row_byte = [&](std::size_t i) { return is_row[static_cast<unsigned char>(text[i])]; };
    const auto column_byte = [&](std::size_t i) { return is_column[static_cast<unsigned char>(text[i])]; };

    rows_type rows;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && row_byte(i))
            ++i;
        if (i == n)
            break;
        std::size_t row_end = i;
        while (row_end < n && !row_byte(row_end))
            ++row_end;

        std::vector<std::string> fields;
        std::size_t start = i;
        for (;;) {
            std::size_t end = start;
            while (end < row_end && !column_byte(end))
                ++end;
            fields.emplace_back(text.substr(start, end - start));
            if (end == row_end)
                break;
            while (end < row_end && column_byte(end))
                ++end;
            start = end;
            if (start == row_end) {
                fields.emplace_back();
                break;
            }
        }
        rows.push_back(std::move(fields));
        i = row_end;
    }
    return rows;
}

// The maximal runs of bytes that are not in `separators`.
inline std::vector<std::string> runs(const std::string& text, const std::string& separators)
{
    std::vector<std::string> out;
    std::string current;
    for (const char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

} // namespace support
