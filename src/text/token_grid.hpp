// The token grid: one pass over a text's bytes that indexes its rows and
// fields, so that later passes read only the fields they are asked for.
//
// Format: a row ends at any run of row-delimiter bytes (so empty lines give no
// row); within a row a run of column-delimiter bytes is one separator; a
// delimiter at the start or end of a row gives an empty first or last field.
// There is no quoting: every other byte belongs to a field.
#pragma once

#include "text/page_memory.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace txt {

// A field as a byte range into the grid's text.
struct field_range {
    const char* begin;
    const char* end;

    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    std::string to_string() const { return std::string(begin, end); }
};

class token_grid {
public:
    struct options {
        std::string row_delimiters = "\n\r";
        std::string column_delimiters = ",|;\t ";
    };

    // A row of the grid. Cheap to copy: it refers into the grid, which must
    // outlive it and not be reloaded while it is in use.
    class row_type {
    public:
        // No row: the index is all ones and there are no fields.
        row_type() = default;

        std::size_t index() const { return index_; }
        std::size_t size() const { return field_count_; }

        // Field i of the row, i < size().
        field_range field(std::size_t i) const
        {
            const char* end = field_end(i);
            if (i == 0)
                return {text_ + begin_, end};
            // Fields never hold a delimiter byte, so the next field starts
            // after the run that follows the previous one, or is empty at
            // the row's end.
            const char* begin = field_end(i - 1);
            while (begin < end && is_delimiter_[static_cast<unsigned char>(*begin)])
                ++begin;
            return {begin, end};
        }

        // Field i, or an empty range at the row's end when the row has fewer
        // fields: nothing reads outside the row.
        field_range field_or_empty(std::size_t i) const
        {
            if (i < field_count_)
                return field(i);
            const char* row_end = field_count_ ? field_end(field_count_ - 1) : text_ + begin_;
            return {row_end, row_end};
        }

    private:
        friend class token_grid;

        // Field ends are stored as the low 32 bits of their offset; a row is
        // shorter than 4 GiB, so its begin supplies the rest.
        const char* field_end(std::size_t i) const
        {
            return text_ + begin_ + static_cast<std::uint32_t>(field_ends_[i] - static_cast<std::uint32_t>(begin_));
        }

        std::size_t index_ = static_cast<std::size_t>(-1);
        const char* text_ = nullptr;
        std::uint64_t begin_ = 0;
        const std::uint32_t* field_ends_ = nullptr;
        std::size_t field_count_ = 0;
        const bool* is_delimiter_ = nullptr;
    };

    token_grid();
    token_grid(const token_grid&) = delete;
    token_grid& operator=(const token_grid&) = delete;

    // Tokenise a caller's buffer in place. The grid borrows the bytes and
    // never frees them. Fails only on a row of 4 GiB or more, and then holds
    // no rows.
    bool load(const char* data, std::size_t size, const options& opts);

    // Read a whole regular file into a buffer the grid owns, with one read,
    // then tokenise it. Fails when the file cannot be opened without
    // blocking, is not a regular file, is empty, or cannot be read whole,
    // and on a row of 4 GiB or more.
    bool load(const std::string& file_name, const options& opts);

    // Forget every row and release an owned buffer.
    void clear();

    std::size_t row_count() const { return row_begins_.size(); }
    std::size_t field_count() const { return field_ends_.size(); }
    row_type row(std::size_t index) const
    {
        row_type r;
        r.index_ = index;
        r.text_ = text_;
        r.begin_ = row_begins_[index];
        const std::size_t first = row_first_fields_[index];
        const std::size_t last =
            index + 1 < row_first_fields_.size() ? row_first_fields_[index + 1] : field_ends_.size();
        r.field_ends_ = field_ends_.data() + first;
        r.field_count_ = last - first;
        r.is_delimiter_ = is_delimiter_;
        return r;
    }

private:
    bool tokenise(const options& opts);

    const char* text_ = nullptr;
    std::size_t size_ = 0;
    page_memory owned_;

    // The index, 4 bytes per field and 16 per row. Per row: the offset of
    // its first byte and the index of its first field. Per field: the offset
    // one past its last byte, modulo 2^32; where it begins follows from the
    // field before.
    page_array<std::uint64_t> row_begins_;
    page_array<std::uint64_t> row_first_fields_;
    page_array<std::uint32_t> field_ends_;
    bool is_delimiter_[256];
};

} // namespace txt
