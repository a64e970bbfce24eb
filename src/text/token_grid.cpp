#include "text/token_grid.hpp"

#include "text/file.hpp"

#include <cstring>
#include <emmintrin.h>

namespace txt {

namespace {

enum : unsigned char { byte_normal = 0, byte_column = 1, byte_row = 2 };

// Turns the positions of delimiter bytes, in increasing order, into rows and
// fields. Bytes between two delimiter positions are field bytes; they are
// never visited one by one.
class row_builder {
public:
    row_builder(std::vector<std::uint64_t>& row_begins, std::vector<std::uint64_t>& row_first_fields,
                std::vector<std::uint64_t>& field_ends)
        : row_begins_(row_begins), row_first_fields_(row_first_fields), field_ends_(field_ends)
    {
    }

    void delimiter(std::uint64_t position, unsigned char kind)
    {
        if (position > next_)
            field_bytes(next_);
        if (kind == byte_row) {
            if (row_open_) {
                field_ends_.push_back(position);
                row_open_ = false;
            }
        } else if (!row_open_) {
            open_row(position);
            field_ends_.push_back(position); // empty first field
            in_run_ = true;
        } else if (!in_run_) {
            field_ends_.push_back(position);
            in_run_ = true;
        }
        next_ = position + 1;
    }

    void finish(std::uint64_t size)
    {
        if (size > next_)
            field_bytes(next_);
        if (row_open_)
            field_ends_.push_back(size);
    }

private:
    void field_bytes(std::uint64_t first)
    {
        if (!row_open_)
            open_row(first);
        in_run_ = false;
    }

    void open_row(std::uint64_t first)
    {
        row_begins_.push_back(first);
        row_first_fields_.push_back(field_ends_.size());
        row_open_ = true;
    }

    std::vector<std::uint64_t>& row_begins_;
    std::vector<std::uint64_t>& row_first_fields_;
    std::vector<std::uint64_t>& field_ends_;
    std::uint64_t next_ = 0; // first byte not yet accounted for
    bool row_open_ = false;
    bool in_run_ = false;
};

void scan_scalar(const unsigned char* data, std::size_t begin, std::size_t end, const unsigned char* kinds,
                 row_builder& rows)
{
    for (std::size_t i = begin; i < end; ++i)
        if (const unsigned char kind = kinds[data[i]])
            rows.delimiter(i, kind);
}

// Sixty-four bytes at a time: a mask of the delimiter positions, then one step
// per delimiter.
template <std::size_t N>
std::size_t scan_simd(const unsigned char* data, std::size_t size, const unsigned char* specials,
                      std::size_t special_count, const unsigned char* kinds, row_builder& rows)
{
    const std::size_t count = N ? N : special_count;
    __m128i wanted[16];
    for (std::size_t k = 0; k < count; ++k)
        wanted[k] = _mm_set1_epi8(static_cast<char>(specials[k]));

    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        std::uint64_t mask = 0;
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * lane));
            __m128i hits = _mm_cmpeq_epi8(bytes, wanted[0]);
            for (std::size_t k = 1; k < count; ++k)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, wanted[k]));
            mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits))) << (16 * lane);
        }
        while (mask) {
            const std::size_t position = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            rows.delimiter(position, kinds[data[position]]);
            mask &= mask - 1;
        }
    }
    return i;
}

} // namespace

token_grid::token_grid()
{
    std::memset(is_delimiter_, 0, sizeof is_delimiter_);
}

void token_grid::clear()
{
    text_ = nullptr;
    size_ = 0;
    owned_.reset();
    row_begins_.clear();
    row_first_fields_.clear();
    field_ends_.clear();
}

bool token_grid::load(const char* data, std::size_t size, const options& opts)
{
    clear();
    text_ = data;
    size_ = size;
    tokenise(opts);
    return true;
}

bool token_grid::load(const std::string& file_name, const options& opts)
{
    clear();
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer = read_whole_file(file_name, size);
    if (!buffer)
        return false;
    owned_ = std::move(buffer);
    text_ = owned_.get();
    size_ = size;
    tokenise(opts);
    return true;
}

void token_grid::tokenise(const options& opts)
{
    unsigned char kinds[256] = {};
    for (const char c : opts.column_delimiters)
        kinds[static_cast<unsigned char>(c)] = byte_column;
    // A row never holds a row delimiter, so that role wins.
    for (const char c : opts.row_delimiters)
        kinds[static_cast<unsigned char>(c)] = byte_row;

    unsigned char specials[256];
    std::size_t special_count = 0;
    for (unsigned b = 0; b < 256; ++b) {
        is_delimiter_[b] = kinds[b] == byte_column;
        if (kinds[b])
            specials[special_count++] = static_cast<unsigned char>(b);
    }

    row_builder rows(row_begins_, row_first_fields_, field_ends_);
    const auto* data = reinterpret_cast<const unsigned char*>(text_);
    std::size_t done = 0;
    switch (special_count) {
    case 0: done = size_; break;
    case 1: done = scan_simd<1>(data, size_, specials, special_count, kinds, rows); break;
    case 2: done = scan_simd<2>(data, size_, specials, special_count, kinds, rows); break;
    case 3: done = scan_simd<3>(data, size_, specials, special_count, kinds, rows); break;
    case 4: done = scan_simd<4>(data, size_, specials, special_count, kinds, rows); break;
    default:
        if (special_count <= 16)
            done = scan_simd<0>(data, size_, specials, special_count, kinds, rows);
        break;
    }
    scan_scalar(data, done, size_, kinds, rows);
    rows.finish(size_);
}

token_grid::row_type token_grid::row(std::size_t index) const
{
    row_type r;
    r.index_ = index;
    r.text_ = text_;
    r.begin_ = row_begins_[index];
    const std::size_t first = row_first_fields_[index];
    const std::size_t last = index + 1 < row_first_fields_.size() ? row_first_fields_[index + 1] : field_ends_.size();
    r.field_ends_ = field_ends_.data() + first;
    r.field_count_ = last - first;
    r.is_delimiter_ = is_delimiter_;
    return r;
}

} // namespace txt
