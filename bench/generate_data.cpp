// generate_data ROWS PATH: write the benchmark's table with ROWS data rows to
// PATH. The same arguments give the same bytes on every machine.
#include "data_rows.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[])
{
    std::uint64_t row_count = 0;
    if (argc != 3 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), row_count).ec != std::errc()) {
        std::fprintf(stderr, "usage: generate_data ROWS PATH\n");
        return 2;
    }
    // Write to a side file and rename it at the end, so that an interrupted
    // run never leaves a short file that looks finished.
    const std::string path = argv[2];
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "generate_data: cannot create %s: %s\n", partial.c_str(), std::strerror(errno));
        return 1;
    }

    std::string chunk;
    chunk.reserve(1 << 22);
    bench::append_header(chunk);
    bench::splitmix64 random(bench::default_seed);
    bool ok = true;
    for (std::uint64_t id = 1; id <= row_count && ok; ++id) {
        bench::append_row(chunk, id, random);
        if (chunk.size() >= (1 << 22) - 256) {
            ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
            chunk.clear();
        }
    }
    ok = ok && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "generate_data: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
