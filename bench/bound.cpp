// Lower bounds for the work the programs must do on a file, one per mode:
//
//   bound FILE [DELIMITER]            one SSE2 pass that counts the delimiter
//                                     bytes and line feeds over a read-only
//                                     mapping, as the memory-mapped tabsift
//                                     maps it: the least any tokeniser does
//   bound --read FILE                 read() the whole file into a fresh
//                                     anonymous mapping of exactly its size,
//                                     as tabsift_stream must before it can
//                                     tokenise
//   bound --column N FILE [DELIMITER] one pass over a mapping already faulted
//                                     in that finds field N (from 1) of each
//                                     data row and converts it to a double,
//                                     as the first query on a column must
//
// "Time:" covers opening, mapping and page faults for the first two modes;
// for --column only the pass, since a program's first query runs on a file
// that its load has already touched. None include the process start.
#include "text/number.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

[[noreturn]] void fail(const char* what, const char* file)
{
    std::fprintf(stderr, "bound: cannot %s %s\n", what, file);
    std::exit(1);
}

int open_sized(const char* file, std::size_t& size)
{
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0)
        fail("read", file);
    size = static_cast<std::size_t>(info.st_size);
    return fd;
}

struct counts {
    std::uint64_t delimiters = 0;
    std::uint64_t line_feeds = 0;
};

// Per-byte counters in two vectors: a compare gives -1 for a hit, so
// subtracting it adds one. They are summed into the totals before any byte
// can pass 255. No popcount: x86-64's baseline has no instruction for it.
std::uint64_t sum_bytes(__m128i counters)
{
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

counts count_bytes(const unsigned char* data, std::size_t size, char delimiter)
{
    const __m128i delimiter_bytes = _mm_set1_epi8(delimiter);
    const __m128i line_feed_bytes = _mm_set1_epi8('\n');
    counts c;
    std::size_t i = 0;
    while (i + 16 <= size) {
        __m128i delimiters = _mm_setzero_si128();
        __m128i line_feeds = _mm_setzero_si128();
        for (int block = 0; block < 255 && i + 16 <= size; ++block, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            delimiters = _mm_sub_epi8(delimiters, _mm_cmpeq_epi8(bytes, delimiter_bytes));
            line_feeds = _mm_sub_epi8(line_feeds, _mm_cmpeq_epi8(bytes, line_feed_bytes));
        }
        c.delimiters += sum_bytes(delimiters);
        c.line_feeds += sum_bytes(line_feeds);
    }
    for (; i < size; ++i) {
        c.delimiters += data[i] == static_cast<unsigned char>(delimiter);
        c.line_feeds += data[i] == '\n';
    }
    return c;
}

int count_mode(const char* file, char delimiter)
{
    const auto start = clock_type::now();
    std::size_t size;
    const int fd = open_sized(file, size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED)
        fail("map", file);
    ::madvise(mapping, size, MADV_SEQUENTIAL);
    const counts c = count_bytes(static_cast<const unsigned char*>(mapping), size, delimiter);
    ::munmap(mapping, size);
    const double ms = ms_since(start);
    std::printf("Bytes: %zu\nDelimiters: %llu\nLine feeds: %llu\nTime: %8.5fms\n", size,
                static_cast<unsigned long long>(c.delimiters), static_cast<unsigned long long>(c.line_feeds), ms);
    return 0;
}

int read_mode(const char* file)
{
    const auto start = clock_type::now();
    std::size_t size;
    const int fd = open_sized(file, size);
    void* buffer = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED)
        fail("allocate a buffer for", file);
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("read", file);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const double ms = ms_since(start);
    std::printf("Bytes: %zu\nTime: %8.5fms\n", done, ms);
    return 0;
}

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

// The first line break ('\n' or '\r'), or with `with_delimiter` also the
// first delimiter, at or after p; end if none. 16 bytes per step while they
// lie inside the file, so that a short field costs one load and no
// mispredicted branch per byte.
template <bool with_delimiter>
const char* find_stop(const char* p, const char* end, __m128i delimiters)
{
    const __m128i line_feeds = _mm_set1_epi8('\n');
    const __m128i returns = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, line_feeds), _mm_cmpeq_epi8(bytes, returns));
        if (with_delimiter)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, delimiters));
        const int mask = _mm_movemask_epi8(hits);
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    const char delimiter = static_cast<char>(_mm_cvtsi128_si32(delimiters));
    while (p != end && !is_line_break(*p) && !(with_delimiter && *p == delimiter))
        ++p;
    return p;
}

struct column_sums {
    std::uint64_t rows = 0;
    std::uint64_t values = 0;
    double sum = 0;
};

// The file's rules: a row ends at a run of line breaks, and within a row a
// run of delimiters is one separator. The first row is the header.
column_sums convert_column(const char* p, const char* end, unsigned field, char delimiter)
{
    const __m128i delimiters = _mm_set1_epi8(delimiter);
    column_sums s;
    p = find_stop<false>(p, end, delimiters);
    while (p != end) {
        while (p != end && is_line_break(*p))
            ++p;
        if (p == end)
            break;
        ++s.rows;
        bool present = true;
        for (unsigned k = 1; k < field && present; ++k) {
            p = find_stop<true>(p, end, delimiters);
            present = p != end && *p == delimiter;
            while (p != end && *p == delimiter)
                ++p;
        }
        if (present) {
            const char* value_end = find_stop<true>(p, end, delimiters);
            double value;
            if (txt::string_to_double(p, value_end, end, value)) {
                s.sum += value;
                ++s.values;
            }
            p = value_end;
        }
        p = find_stop<false>(p, end, delimiters);
    }
    return s;
}

int column_mode(const char* field_text, const char* file, char delimiter)
{
    char* rest;
    const unsigned long field = std::strtoul(field_text, &rest, 10);
    if (*field_text == '\0' || *rest != '\0' || field == 0 || field > 1000000) {
        std::fprintf(stderr, "bound: the field number counts from 1\n");
        return 2;
    }
    std::size_t size;
    const int fd = open_sized(file, size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED)
        fail("map", file);
    const char* data = static_cast<const char*>(mapping);

    const auto start = clock_type::now();
    const column_sums s = convert_column(data, data + size, static_cast<unsigned>(field), delimiter);
    const double ms = ms_since(start);
    std::printf("Data rows: %llu\nValues: %llu\nSum: %.17g\nTime: %8.5fms\n", static_cast<unsigned long long>(s.rows),
                static_cast<unsigned long long>(s.values), s.sum, ms);
    return 0;
}

bool delimiter_argument(int argc, char* argv[], int at, char& delimiter)
{
    if (argc == at)
        return true;
    if (argc != at + 1 || argv[at][0] == '\0')
        return false;
    delimiter = argv[at][0];
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    char delimiter = '|';
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--read" && argc == 3)
        return read_mode(argv[2]);
    if (mode == "--column" && argc >= 4 && delimiter_argument(argc, argv, 4, delimiter))
        return column_mode(argv[2], argv[3], delimiter);
    if (argc >= 2 && mode.rfind("--", 0) != 0 && delimiter_argument(argc, argv, 2, delimiter))
        return count_mode(argv[1], delimiter);
    std::fprintf(stderr, "usage: bound FILE [DELIMITER]\n"
                         "       bound --read FILE\n"
                         "       bound --column N FILE [DELIMITER]\n");
    return 2;
}
