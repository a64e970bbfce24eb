#include "text/token_grid.hpp"

#include "text/file.hpp"

#include <algorithm>
#include <iterator>

namespace txt {

void token_grid::clear()
{
    text_ = nullptr;
    size_ = 0;
    owned_.release();
    row_offsets_.clear();
    high_parts_.clear();
}

bool token_grid::load(const char* data, std::size_t size, const options& opts)
{
    clear();
    index_rows(data, size, opts);
    return true;
}

bool token_grid::load(const std::string& file_name, const options& opts)
{
    clear();
    if (!read_whole_file(file_name, owned_))
        return false;
    index_rows(static_cast<const char*>(owned_.data()), owned_.size(), opts);
    return true;
}

// One pass over the bytes, 64 at a time, with no branch per byte. With R the
// mask of row delimiters in a block and R' the same moved on by one byte (the
// text starts as if after a line end), a row begins at every byte that is no
// row delimiter and follows one: ~R & R'. Example, "a\n\nbc\nd" (bit 0
// first, past the text's end counted as row delimiters):
//   bytes        a \n \n b c \n d
//   R            0  1  1 0 0  1 0 1 ...
//   R'           1  0  1 1 0  0 1 0 ...
//   ~R & R'      1  0  0 1 0  0 1 0 ...
// so rows begin at 0, 3 and 6, and the blank line between gives none.
void token_grid::index_rows(const char* data, std::size_t size, const options& opts)
{
    text_ = data;
    size_ = size;
    row_bytes_ = byte_set(opts.row_delimiters, {});
    // A row never holds a row delimiter: a byte in both sets needs no compare
    // when fields are looked for.
    column_bytes_ = byte_set(opts.column_delimiters, opts.row_delimiters);

    // A copy on the stack: the stores below cannot change it, so that its
    // compare vectors stay in registers.
    const byte_set row_bytes = row_bytes_;
    const auto* text = reinterpret_cast<const unsigned char*>(text_);
    std::uint32_t* row_offsets = row_offsets_.reserve(64);
    std::size_t capacity = row_offsets_.capacity();
    // The first offset with upper bits other than those of the rows so far.
    std::uint64_t next_high_part = std::uint64_t(1) << 32;
    std::size_t rows = 0;
    std::uint64_t carry = 1;
    for (std::size_t base = 0; base < size_; base += 64) {
        const std::size_t count = size_ - base < 64 ? size_ - base : 64;
        const std::uint64_t r =
            count == 64 ? row_bytes.mask64(text + base)
                        : row_bytes.mask(text + base, count, text + size_) | ~low_bits(count);
        std::uint64_t begins = ~r & ((r << 1) | carry);
        carry = r >> 63;

        if (rows + 64 > capacity) {
            row_offsets = row_offsets_.reserve(rows + 64);
            capacity = row_offsets_.capacity();
        }
        while (begins) {
            const std::uint64_t at = base + static_cast<unsigned>(__builtin_ctzll(begins));
            if (at >= next_high_part) {
                high_parts_.push_back({rows, at >> 32});
                next_high_part = ((at >> 32) + 1) << 32;
            }
            row_offsets[rows++] = static_cast<std::uint32_t>(at);
            begins &= begins - 1;
        }
    }
    row_offsets_.set_size(rows);
}

std::uint64_t token_grid::high_part(std::size_t index) const
{
    // The last change at or before the row.
    const auto after = std::upper_bound(high_parts_.begin(), high_parts_.end(), index,
                                        [](std::size_t row, const high_part_change& c) { return row < c.first_row; });
    return after == high_parts_.begin() ? 0 : std::prev(after)->high;
}

} // namespace txt
