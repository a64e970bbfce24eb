// The scratch directory: mkdtemp to make it, std::filesystem to remove it.
#include "scratch_directory.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace support {

scratch_directory::scratch_directory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tabsift-test-XXXXXX";
    // mkdtemp replaces the six X's in this buffer with the name it made, so path_ is set only
    // after it succeeds.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = pattern;
}

scratch_directory::~scratch_directory()
{
    // Takes a removal error in place of an exception, which would end the program if it left a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string scratch_directory::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = path_ + "/" + name;
    std::ofstream file(full, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that did not open, because the stream is then failed already.
    if (!file)
        throw std::runtime_error("cannot write " + full);
    return full;
}

} // namespace support
