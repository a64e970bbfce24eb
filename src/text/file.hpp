// File-system access for loading: every test and read here is made without
// ever blocking on a FIFO or a device, and a name is taken whole (a name with
// a NUL byte in it names no file).
#pragma once

#include "text/page_memory.hpp"

#include <cstddef>
#include <string>

namespace txt {

// True when the file can be opened for reading.
bool file_exists(const std::string& file_name);

// A regular, non-empty file held open, so that its size can be asked again
// later: a mapping of it is only safe to read while the file is no shorter
// than the mapping.
class open_file {
public:
    open_file() = default;
    ~open_file() { close(); }
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;

    // False, and closed, for anything but a regular, non-empty file
    // (missing, unreadable, a directory, a device, a FIFO, an empty file).
    bool open(const std::string& file_name);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // The size when opened.
    std::size_t size() const { return size_; }
    // The size now; 0 when closed or when it can no longer be told.
    std::size_t current_size() const;

private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

// The whole of a regular, non-empty file, read into a buffer of exactly its
// size. False (and the buffer released) when the file is no such file or
// cannot be read whole. Throws std::bad_alloc when the buffer cannot be had.
bool read_whole_file(const std::string& file_name, page_memory& buffer);

} // namespace txt
