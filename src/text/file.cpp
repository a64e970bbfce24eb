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

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool file_exists(const std::string& file_name)
{
    return file_descriptor(open_for_reading(file_name)).get() >= 0;
}

bool regular_file_size(const std::string& file_name, std::size_t& size)
{
    file_descriptor fd(open_for_reading(file_name));
    return fd.get() >= 0 && regular_size(fd.get(), size);
}

bool read_whole_file(const std::string& file_name, page_memory& buffer)
{
    buffer.release();
    file_descriptor fd(open_for_reading(file_name));
    std::size_t expected = 0;
    if (fd.get() < 0 || !regular_size(fd.get(), expected))
        return false;
    buffer.resize(expected);
    // Every page is about to be written.
    buffer.prefault();
    auto* bytes = static_cast<char*>(buffer.data());
    // One read of the whole file; the kernel hands over at most about 2 GiB
    // per call, so larger files take a few calls.
    std::size_t got = 0;
    while (got < expected) {
        const ssize_t n = ::read(fd.get(), bytes + got, expected - got);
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
