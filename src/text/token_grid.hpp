// The token grid: one pass over a text's bytes that records where each row
// begins, 8 bytes per row. A row's fields are found inside its bytes when
// they are asked for; a field_cursor visits them in order with one scan.
//
// Format: a row ends at any run of row-delimiter bytes (so empty lines give no
// row); within a row a run of column-delimiter bytes is one separator; a
// delimiter at the start or end of a row gives an empty first or last field,
// so a row of delimiters only is two empty fields. With no column delimiters
// a row is one field. A byte in both sets is a row delimiter. There is no
// quoting: every other byte belongs to a field.
//
// Nothing here reads outside the text, even when its bytes change under a
// mapping after the load: a row lies between two recorded offsets.
#pragma once

#include "text/byte_set.hpp"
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

class field_cursor;

class token_grid {
public:
    struct options {
        std::string row_delimiters = "\n\r";
        std::string column_delimiters;
    };

    // A row of the grid: its bytes, without the row delimiters that end it.
    // Cheap to copy: it refers into the grid, which must outlive it and not
    // be reloaded while it is in use. Each call below scans the row's bytes
    // from its start; a field_cursor visits several fields in one scan.
    class row_type {
    public:
        // No row: the index is all ones and there are no fields.
        row_type() = default;

        std::size_t index() const { return index_; }
        const char* begin() const { return begin_; }
        const char* end() const { return end_; }

        // The number of fields.
        std::size_t size() const;

        // Field i of the row, i < size().
        field_range field(std::size_t i) const { return field_or_empty(i); }

        // Field i, or an empty range at the row's end when the row has fewer
        // fields: nothing reads outside the row.
        field_range field_or_empty(std::size_t i) const;

    private:
        friend class token_grid;
        friend class field_cursor;

        std::size_t index_ = static_cast<std::size_t>(-1);
        const char* begin_ = nullptr;
        const char* end_ = nullptr;
        const token_grid* grid_ = nullptr;
    };

    token_grid() = default;
    token_grid(const token_grid&) = delete;
    token_grid& operator=(const token_grid&) = delete;

    // Index a caller's buffer in place. The grid borrows the bytes and never
    // frees them. Any text loads; true.
    bool load(const char* data, std::size_t size, const options& opts);

    // Read a whole regular file into a buffer the grid owns, with one read,
    // then index it. Fails when the file cannot be opened without blocking,
    // is not a regular file, is empty, or cannot be read whole.
    bool load(const std::string& file_name, const options& opts);

    // Forget every row and release an owned buffer.
    void clear();

    std::size_t row_count() const { return row_begins_.size(); }

    row_type row(std::size_t index) const
    {
        row_type r;
        r.index_ = index;
        r.begin_ = row_begin(index);
        // Back from the next row's begin (or the text's end) over the row
        // delimiters that end this row, never before its first byte.
        const char* end = index + 1 < row_begins_.size() ? row_begin(index + 1) : text_ + size_;
        while (end > r.begin_ && row_bytes_.contains(end[-1]))
            --end;
        r.end_ = end;
        r.grid_ = this;
        return r;
    }

    // The first byte of row `index`, without building the row.
    const char* row_begin(std::size_t index) const { return text_ + row_begins_.data()[index]; }

private:
    friend class field_cursor;

    void index_rows(const char* data, std::size_t size, const options& opts);

    const char* text_ = nullptr;
    std::size_t size_ = 0;
    page_memory owned_;

    // Per row, the offset of its first byte.
    page_array<std::uint64_t> row_begins_;
    byte_set row_bytes_;
    byte_set column_bytes_;
};

// Visits a row's fields in order, scanning its bytes once: finding fields 1,
// 4 and 7, or printing several, costs one pass over the row.
//
// The scan takes up to 64 bytes at a time. With d the mask of the column
// delimiters among them (bit i for byte i, bits past the row's end clear), a
// field ends where a run of delimiters begins and the next field begins just
// after the run: both are the places where d changes, d ^ (d << 1), with the
// row starting as if after a field byte. A run at the row's end changes back
// at the end, so the changes come in pairs and fields are the spans between
// them. Example, the row "ab|c||d|" (bytes 0 to 7, end at 8; bit 0 first):
//   bytes        a b | c | | d |
//   d            0 0 1 0 1 1 0 1 0
//   d << 1       0 0 0 1 0 1 1 0 1
//   d ^ (d << 1) 0 0 1 1 1 0 1 1 1
// gives changes at 2 3 4 6 7 8, so the fields are [0,2) "ab", [3,4) "c",
// [6,7) "d" and [8,8) "". Each is found with a count of trailing zeros and
// cleared from the mask with m & (m - 1).
class field_cursor {
public:
    explicit field_cursor(const token_grid::row_type& row)
        : end_(row.end_), window_(row.begin_), index_(0)
    {
        if (!row.grid_) {
            next_begin_ = nullptr;
            return;
        }
        columns_ = &row.grid_->column_bytes_;
        text_end_ = reinterpret_cast<const unsigned char*>(row.grid_->text_ + row.grid_->size_);
        next_begin_ = row.begin_;
        load_window();
    }

    // The index of the field that next() gives.
    std::size_t index() const { return index_; }

    // The next field in order; false once past the row's last field.
    bool next(field_range& field)
    {
        if (!next_begin_)
            return false;
        field.begin = next_begin_;
        const char* stop = take_change();
        field.end = stop ? stop : end_;
        next_begin_ = stop ? take_change() : nullptr;
        ++index_;
        return true;
    }

    // Field i, i >= index(), passing over the fields before it; next() then
    // gives field i + 1. An empty range at the row's end when the row has
    // fewer fields.
    field_range seek(std::size_t i)
    {
        while (index_ < i && next_begin_) {
            next_begin_ = take_change() ? take_change() : nullptr;
            ++index_;
        }
        field_range field;
        if (index_ == i && next(field))
            return field;
        index_ = i + 1;
        return {end_, end_};
    }

private:
    // The next place where the delimiter mask changes, or null at the row's
    // end.
    const char* take_change()
    {
        while (changes_ == 0) {
            if (end_ - window_ < 64)
                return nullptr;
            window_ += 64;
            load_window();
        }
        const char* at = window_ + __builtin_ctzll(changes_);
        changes_ &= changes_ - 1;
        return at;
    }

    void load_window()
    {
        const std::size_t left = static_cast<std::size_t>(end_ - window_);
        const std::uint64_t d = columns_->mask(reinterpret_cast<const unsigned char*>(window_),
                                               left < 64 ? left : 64, text_end_);
        changes_ = d ^ ((d << 1) | carry_);
        carry_ = d >> 63;
    }

    const byte_set* columns_ = nullptr;
    const unsigned char* text_end_ = nullptr;
    const char* end_;
    // The bytes from window_ on are the ones in changes_, bit 0 first.
    const char* window_;
    std::uint64_t changes_ = 0;
    // 1 when the byte before the next window is a delimiter.
    std::uint64_t carry_ = 0;
    // Where the field that next() gives begins; null once past the last.
    const char* next_begin_;
    std::size_t index_;
};

inline std::size_t token_grid::row_type::size() const
{
    field_cursor cursor(*this);
    field_range field;
    while (cursor.next(field)) {
    }
    return cursor.index();
}

inline field_range token_grid::row_type::field_or_empty(std::size_t i) const
{
    return field_cursor(*this).seek(i);
}

} // namespace txt
