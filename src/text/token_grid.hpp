// The token grid: one pass over a text's bytes that records where each row
// begins, 4 bytes per row. A row's fields are found inside its bytes when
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
#include <vector>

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
        // Line feeds and carriage returns: any line end, in any mix.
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

        // Whether the row has exactly `count` fields, each parted from the
        // next by one byte of `separator` (a set of one byte, a column
        // delimiter): then the row's bytes are its fields joined by that
        // byte, as they would be printed. One scan, 64 bytes at a time: with
        // d the delimiters and s the separator bytes among them, every
        // delimiter is a separator when d == s, no two stand together when
        // d & (d << 1) is 0 (the carry brings the last bit of the window
        // before), and the fields are one more than the delimiters.
        bool joined_by(const byte_set& separator, std::size_t count) const;

        // The same when the separator is the set of column delimiters
        // itself, where d == s always holds and s needs no compares.
        bool joined(std::size_t count) const;

    private:
        friend class token_grid;
        friend class field_cursor;

        template <bool any_separator>
        bool joined(const byte_set* separator, std::size_t count) const;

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

    std::size_t row_count() const { return row_offsets_.size(); }

    row_type row(std::size_t index) const
    {
        row_type r;
        r.index_ = index;
        r.begin_ = row_begin(index);
        // Back from the next row's begin (or the text's end) over the row
        // delimiters that end this row, never before its first byte.
        const char* end = index + 1 < row_offsets_.size() ? row_begin(index + 1) : text_ + size_;
        while (end > r.begin_ && row_bytes_.contains(end[-1]))
            --end;
        r.end_ = end;
        r.grid_ = this;
        return r;
    }

    // The bytes that part a row's fields.
    const byte_set& column_delimiters() const { return column_bytes_; }

    // One past the text's last byte: from a row's first byte up to here, all
    // may be read.
    const char* text_end() const { return text_ + size_; }

    // The first byte of row `index`, without building the row.
    const char* row_begin(std::size_t index) const
    {
        const std::uint64_t low = row_offsets_.data()[index];
        return text_ + (high_parts_.empty() ? low : (high_part(index) << 32 | low));
    }

private:
    friend class field_cursor;

    void index_rows(const char* data, std::size_t size, const options& opts);

    // The upper 32 bits of row `index`'s offset, in a text of 4 GiB or more.
    std::uint64_t high_part(std::size_t index) const;

    const char* text_ = nullptr;
    std::size_t size_ = 0;
    page_memory owned_;

    // Per row, the low 32 bits of the offset of its first byte. Offsets only
    // grow, so their upper bits change at a few rows only, one in 4 GiB of
    // text at most: from `first_row` on they are `high`. A text under 4 GiB
    // has no such row. Rows at offsets 0, 100 and 4 GiB + 8 are stored as
    // 0, 100, 8 with {2, 1}.
    struct high_part_change {
        std::size_t first_row;
        std::uint64_t high;
    };
    page_array<std::uint32_t> row_offsets_;
    std::vector<high_part_change> high_parts_;
    byte_set row_bytes_;
    byte_set column_bytes_;
};

// Visits a row's fields in order, scanning its bytes once: finding fields 1,
// 4 and 7, or printing several, costs one pass over the row.
//
// The scan takes up to 64 bytes at a time. With d the mask of the column
// delimiters among them (bit i for byte i, bits past the row's end clear)
// and d' the same moved on by one byte (d << 1, the row starting as if after
// a field byte), a field ends where a run of delimiters begins, d & ~d', and
// the next field begins just after the run, ~d & d'. A run at the row's end
// gives a begin at the end: an empty last field. Example, the row "ab|c||d|"
// (bytes 0 to 7, end at 8; bit 0 first):
//   bytes      a b | c | | d |
//   d          0 0 1 0 1 1 0 1 0
//   d'         0 0 0 1 0 1 1 0 1
//   ends       0 0 1 0 1 0 0 1 0      d & ~d'
//   begins     0 0 0 1 0 0 1 0 1      ~d & d'
// Field 0 begins at the row's start, field k at the k-th begin, and each
// ends at the first end after its begin or at the row's end: [0,2) "ab",
// [3,4) "c", [6,7) "d", [8,8) "". Passing over a field clears the lowest
// begin, m & (m - 1); a place is a count of trailing zeros.
class field_cursor {
public:
    explicit field_cursor(const token_grid::row_type& row)
        : row_begin_(row.begin_), end_(row.end_), window_(row.begin_), index_(0)
    {
        if (!row.grid_) {
            row_begin_ = nullptr;
            return;
        }
        columns_ = &row.grid_->column_bytes_;
        text_end_ = reinterpret_cast<const unsigned char*>(row.grid_->text_ + row.grid_->size_);
        load_window();
    }

    // The index of the field that next() gives.
    std::size_t index() const { return index_; }

    // The next field in order; false once past the row's last field.
    bool next(field_range& field)
    {
        const char* begin = take_begin();
        if (!begin)
            return false;
        field = {begin, find_end(begin)};
        ++index_;
        return true;
    }

    // Field i, i >= index(), passing over the fields before it; next() then
    // gives field i + 1. An empty range at the row's end when the row has
    // fewer fields.
    field_range seek(std::size_t i)
    {
        for (; index_ < i; ++index_) {
            if (!take_begin()) {
                index_ = i + 1;
                return {end_, end_};
            }
        }
        field_range field;
        if (next(field))
            return field;
        index_ = i + 1;
        return {end_, end_};
    }

private:
    // Where the next field begins, or null past the last.
    const char* take_begin()
    {
        if (row_begin_) {
            const char* begin = row_begin_;
            row_begin_ = nullptr;
            return begin;
        }
        while (begins_ == 0) {
            if (!next_window())
                return nullptr;
        }
        const char* at = window_ + __builtin_ctzll(begins_);
        begins_ &= begins_ - 1;
        return at;
    }

    // Where the field that begins at `begin` ends. No field begins between
    // the two, so the begins of any window passed on the way stay for later.
    const char* find_end(const char* begin)
    {
        ends_ &= ~low_bits(static_cast<std::size_t>(begin - window_));
        while (ends_ == 0) {
            if (!next_window())
                return end_;
        }
        return window_ + __builtin_ctzll(ends_);
    }

    bool next_window()
    {
        if (end_ - window_ < 64)
            return false;
        window_ += 64;
        load_window();
        return true;
    }

    void load_window()
    {
        const std::size_t left = static_cast<std::size_t>(end_ - window_);
        const auto* bytes = reinterpret_cast<const unsigned char*>(window_);
        // Whole windows while the text lasts: no branch on the row's length.
        const std::uint64_t d = text_end_ - bytes >= 64 ? columns_->mask64(bytes) & low_bits(left)
                                                        : columns_->mask(bytes, left < 64 ? left : 64, text_end_);
        const std::uint64_t before = (d << 1) | carry_;
        begins_ = ~d & before;
        ends_ = d & ~before;
        carry_ = d >> 63;
    }

    const byte_set* columns_ = nullptr;
    const unsigned char* text_end_ = nullptr;
    // Field 0's begin until it is taken; it has no bit.
    const char* row_begin_;
    const char* end_;
    // The bytes from window_ on are the ones in the masks, bit 0 first.
    const char* window_;
    std::uint64_t begins_ = 0;
    std::uint64_t ends_ = 0;
    // 1 when the byte before the next window is a delimiter.
    std::uint64_t carry_ = 0;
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

inline bool token_grid::row_type::joined_by(const byte_set& separator, std::size_t count) const
{
    return joined<true>(&separator, count);
}

inline bool token_grid::row_type::joined(std::size_t count) const { return joined<false>(nullptr, count); }

template <bool any_separator>
bool token_grid::row_type::joined(const byte_set* separator, std::size_t count) const
{
    if (!grid_ || count == 0)
        return false;
    const auto* text_end = reinterpret_cast<const unsigned char*>(grid_->text_ + grid_->size_);
    std::size_t delimiters = 0;
    std::uint64_t carry = 0;
    for (const char* window = begin_; window < end_; window += 64) {
        const std::size_t left = static_cast<std::size_t>(end_ - window);
        const auto* bytes = reinterpret_cast<const unsigned char*>(window);
        // Whole windows while the text lasts: no branch on the row's length.
        std::uint64_t d, s = 0;
        if (text_end - bytes >= 64) {
            d = grid_->column_bytes_.mask64(bytes) & low_bits(left);
            if (any_separator)
                s = separator->mask64(bytes) & low_bits(left);
        } else {
            const std::size_t n = left < 64 ? left : 64;
            d = grid_->column_bytes_.mask(bytes, n, text_end);
            if (any_separator)
                s = separator->mask(bytes, n, text_end);
        }
        if ((any_separator && d != s) || (d & ((d << 1) | carry)))
            return false;
        carry = d >> 63;
        delimiters += bit_count(d);
    }
    return delimiters + 1 == count;
}

} // namespace txt
