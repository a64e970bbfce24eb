#include "text/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace txt {

namespace {

// O_NONBLOCK keeps the open of a FIFO without a writer from waiting for one.
int open_for_reading(const std::string& file_name)
{
    if (file_name.empty() || file_name.find('\0') != std::string::npos)
        return -1;
    int fd;
    do
        fd = ::open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool regular_size(int fd, std::size_t& size)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    size = static_cast<std::size_t>(info.st_size);
    return true;
}

} // namespace

bool file_exists(const std::string& file_name)
{
    const int fd = open_for_reading(file_name);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool open_file::open(const std::string& file_name)
{
    close();
    fd_ = open_for_reading(file_name);
    if (fd_ >= 0 && regular_size(fd_, size_))
        return true;
    close();
    return false;
}

void open_file::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

std::size_t open_file::current_size() const
{
    struct stat info;
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::size_t>(info.st_size);
}

bool read_whole_file(const std::string& file_name, page_memory& buffer)
{
    buffer.release();
    open_file file;
    if (!file.open(file_name))
        return false;
    const std::size_t expected = file.size();
    buffer.resize(expected);
    // Every page is about to be written.
    buffer.prefault();
    auto* bytes = static_cast<char*>(buffer.data());
    // One read of the whole file; the kernel hands over at most about 2 GiB
    // per call, so larger files take a few calls.
    std::size_t got = 0;
    while (got < expected) {
        const ssize_t n = ::read(file.descriptor(), bytes + got, expected - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            buffer.release(); // an error, or the file shrank under us
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace txt
