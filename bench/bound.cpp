// bound FILE [DELIMITER]: the least work any tokeniser must do on FILE, one
// SSE2 pass that counts the delimiter bytes and line feeds, over a read-only
// mapping as the memory-mapped tabsift uses. The time includes mapping and
// page faults, not the process start.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <emmintrin.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3 || (argc == 3 && argv[2][0] == '\0')) {
        std::fprintf(stderr, "usage: bound FILE [DELIMITER]\n");
        return 2;
    }
    const char delimiter = argc == 3 ? argv[2][0] : '|';

    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) {
        std::fprintf(stderr, "bound: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED) {
        std::fprintf(stderr, "bound: cannot map %s\n", argv[1]);
        return 1;
    }
    ::madvise(mapping, size, MADV_SEQUENTIAL);
    const counts c = count_bytes(static_cast<const unsigned char*>(mapping), size, delimiter);
    ::munmap(mapping, size);
    const auto stop = std::chrono::steady_clock::now();

    const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
    std::printf("Bytes: %zu\nDelimiters: %llu\nLine feeds: %llu\nTime: %8.5fms\n", size,
                static_cast<unsigned long long>(c.delimiters), static_cast<unsigned long long>(c.line_feeds), ms);
    return 0;
}
