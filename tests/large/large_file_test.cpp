// A file of more than 4 GiB, on both programs: it loads, and a count query
// and a select query over rows that lie past the 4 GiB mark answer exactly.
// Opt-in (ctest -L large): it writes the file first, and is skipped when
// the disk, or for the file-reading program the memory, has too little room.
#include "support/expected_text.hpp"
#include "support/live_program.hpp"
#include "support/programs.hpp"
#include "support/scratch_directory.hpp"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/statvfs.h>

namespace {

using support::info_block;
using support::loaded;
using support::prompt;
using support::summary;

constexpr std::uint64_t gib = std::uint64_t(1) << 30;

std::uint64_t free_disk(const std::string& directory)
{
    struct statvfs info;
    if (::statvfs(directory.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::uint64_t available_memory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return kib * 1024;
    return 0;
}

// Rows "1|" and 1021 bytes of padding, then, just past the 4 GiB mark and
// at the very end, rows with ids 2 and 3. Returns the number of id-1 rows.
std::uint64_t write_large_file(const std::string& path, std::uint64_t bytes)
{
    const std::string row = "1|" + std::string(1021, 'p') + "\n"; // 1024 bytes
    std::string block;
    for (int i = 0; i < 1024; ++i)
        block += row; // 1 MiB
    std::ofstream file(path, std::ios::binary);
    file << "id_n|pad_s\n";
    std::uint64_t written = 11, ones = 0;
    bool marked = false;
    while (written < bytes) {
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
        ones += 1024;
        if (!marked && written > 4 * gib) {
            file << "2|past the 4 GiB mark\n";
            written += 21;
            marked = true;
        }
    }
    file << "3|last";
    if (!file)
        throw std::runtime_error("cannot write " + path);
    return ones;
}

class large_file : public support::both_programs {};

TEST_P(large_file, over_4_gib_loads_and_counts)
{
    support::scratch_directory dir;
    const std::uint64_t size = 4 * gib + 256 * (std::uint64_t(1) << 20);
    const std::uint64_t disk = free_disk(dir.path());
    if (disk < size + gib)
        GTEST_SKIP() << "needs " << (size + gib) / gib << " GiB free in " << dir.path() << ", has " << disk / gib;
    if (GetParam() == "tabsift_stream" && available_memory() < size + 2 * gib)
        GTEST_SKIP() << "the file-reading program needs " << (size + 2 * gib) / gib << " GiB of free memory, has "
                     << available_memory() / gib;

    const std::uint64_t ones = write_large_file(dir.path() + "/large.txt", size);
    // Loading and walking 4 GiB takes far longer than a small session.
    const support::outcome got =
        support::run_program(program(), {"large.txt"},
                             "count | id == 1\ncount | id > 1\nselect pad | id >= 2\ninfo\nexit\n", dir.path(),
                             std::chrono::minutes(20));
    const std::uint64_t rows = ones + 3;
    EXPECT_EQ(support::mask_times(got.out),
              loaded("large.txt") + prompt + summary(ones) + prompt + summary(2) + prompt +
                  "past the 4 GiB mark\nlast\n" + summary(2) + prompt +
                  info_block("large.txt", std::to_string(rows), "2", std::to_string(rows * 2)) + prompt);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.exit_code, 0);
}

TABSIFT_RUN_ON_BOTH_PROGRAMS(large_file);

} // namespace
