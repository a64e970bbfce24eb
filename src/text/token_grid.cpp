#include "text/token_grid.hpp"

#include "text/file.hpp"

#include <cstring>
#include <emmintrin.h>

namespace txt {

namespace {

enum : unsigned char { byte_normal = 0, byte_column = 1, byte_row = 2 };

// Bit i of a mask stands for byte i of a 64-byte block.
struct block_masks {
    std::uint64_t column;
    std::uint64_t row;
};

// The delimiter bytes of a block by table look-up. Bytes past `count` (the
// end of the text) count as row delimiters, so that the last row ends there.
block_masks scalar_masks(const unsigned char* block, std::size_t count, const unsigned char* kinds)
{
    block_masks m{0, count < 64 ? ~std::uint64_t(0) << count : 0};
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char kind = kinds[block[i]];
        m.column |= std::uint64_t(kind == byte_column) << i;
        m.row |= std::uint64_t(kind == byte_row) << i;
    }
    return m;
}

// The same for whole blocks, sixteen bytes per compare, for delimiter sets
// of up to sixteen bytes each.
class simd_classifier {
public:
    static constexpr std::size_t max_bytes = 16;

    simd_classifier(const unsigned char* kinds)
    {
        for (unsigned b = 0; b < 256; ++b) {
            if (kinds[b] == byte_column && column_count_ < max_bytes)
                column_[column_count_++] = _mm_set1_epi8(static_cast<char>(b));
            else if (kinds[b] == byte_row && row_count_ < max_bytes)
                row_[row_count_++] = _mm_set1_epi8(static_cast<char>(b));
            if (kinds[b] != byte_normal)
                ++total_[kinds[b]];
        }
    }

    bool usable() const { return total_[byte_column] <= max_bytes && total_[byte_row] <= max_bytes; }

    block_masks masks(const unsigned char* block) const
    {
        block_masks m{0, 0};
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
            m.column |= lane_mask(bytes, column_, column_count_) << (16 * lane);
            m.row |= lane_mask(bytes, row_, row_count_) << (16 * lane);
        }
        return m;
    }

private:
    static std::uint64_t lane_mask(__m128i bytes, const __m128i* wanted, std::size_t count)
    {
        __m128i hits = _mm_setzero_si128();
        for (std::size_t k = 0; k < count; ++k)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, wanted[k]));
        return static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
    }

    __m128i column_[max_bytes];
    __m128i row_[max_bytes];
    std::size_t column_count_ = 0;
    std::size_t row_count_ = 0;
    std::size_t total_[3] = {0, 0, 0};
};

} // namespace

token_grid::token_grid()
{
    std::memset(is_delimiter_, 0, sizeof is_delimiter_);
}

void token_grid::clear()
{
    text_ = nullptr;
    size_ = 0;
    owned_.release();
    row_begins_.clear();
    row_first_fields_.clear();
    field_ends_.clear();
}

bool token_grid::load(const char* data, std::size_t size, const options& opts)
{
    clear();
    text_ = data;
    size_ = size;
    if (tokenise(opts))
        return true;
    clear();
    return false;
}

bool token_grid::load(const std::string& file_name, const options& opts)
{
    clear();
    if (!read_whole_file(file_name, owned_))
        return false;
    text_ = static_cast<const char*>(owned_.data());
    size_ = owned_.size();
    if (tokenise(opts))
        return true;
    clear();
    return false;
}

// One pass that indexes the structure of the bytes, 64 at a time, with no
// branch per field. With C and R the masks of column and row delimiters, and
// C' and R' the same masks moved on by one byte (the text starts as if after
// a line end):
// - a field ends where a run of column delimiters or of row delimiters
//   begins: C & ~C' | R & ~R';
// - a row begins at any other byte that follows a row delimiter: ~R & R'.
// That gives empty first and last fields at delimiters on the row's ends,
// two empty fields for a row of delimiters only, and no empty rows.
bool token_grid::tokenise(const options& opts)
{
    unsigned char kinds[256] = {};
    for (const char c : opts.column_delimiters)
        kinds[static_cast<unsigned char>(c)] = byte_column;
    // A row never holds a row delimiter, so that role wins.
    for (const char c : opts.row_delimiters)
        kinds[static_cast<unsigned char>(c)] = byte_row;
    for (unsigned b = 0; b < 256; ++b)
        is_delimiter_[b] = kinds[b] == byte_column;

    const simd_classifier classifier(kinds);
    const bool simd = classifier.usable();
    const auto* text = reinterpret_cast<const unsigned char*>(text_);

    std::uint32_t* field_ends = field_ends_.reserve(64);
    std::uint64_t* row_begins = row_begins_.reserve(64);
    std::uint64_t* row_first_fields = row_first_fields_.reserve(64);
    std::size_t fields = 0;
    std::size_t rows = 0;
    std::uint64_t column_carry = 0;
    std::uint64_t row_carry = 1;
    // Rows are at most 4 GiB long, so that 32 bits place a field in its row.
    constexpr std::uint64_t max_row = std::uint64_t(1) << 32;
    std::uint64_t last_row_begin = 0;

    // The last block is partial, or empty when the size is a multiple of 64.
    for (std::size_t base = 0; base <= size_; base += 64) {
        const std::size_t count = size_ - base < 64 ? size_ - base : 64;
        const block_masks m =
            (simd && count == 64) ? classifier.masks(text + base) : scalar_masks(text + base, count, kinds);

        const std::uint64_t column_before = (m.column << 1) | column_carry;
        const std::uint64_t row_before = (m.row << 1) | row_carry;
        column_carry = m.column >> 63;
        row_carry = m.row >> 63;
        std::uint64_t field_end = (m.column & ~column_before) | (m.row & ~row_before);
        std::uint64_t row_begin = ~m.row & row_before;

        if (fields + 64 > field_ends_.capacity())
            field_ends = field_ends_.reserve(fields + 64);
        if (rows + 64 > row_begins_.capacity()) {
            row_begins = row_begins_.reserve(rows + 64);
            row_first_fields = row_first_fields_.reserve(rows + 64);
        }

        while (row_begin) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(row_begin));
            if (base + at - last_row_begin >= max_row)
                return false;
            last_row_begin = base + at;
            row_begins[rows] = base + at;
            row_first_fields[rows] = fields + static_cast<std::size_t>(
                                                  __builtin_popcountll(field_end & ((std::uint64_t(1) << at) - 1)));
            ++rows;
            row_begin &= row_begin - 1;
        }
        while (field_end) {
            field_ends[fields++] = static_cast<std::uint32_t>(base + static_cast<unsigned>(__builtin_ctzll(field_end)));
            field_end &= field_end - 1;
        }
    }
    if (size_ - last_row_begin >= max_row)
        return false;
    field_ends_.set_size(fields);
    row_begins_.set_size(rows);
    row_first_fields_.set_size(rows);
    return true;
}

} // namespace txt
