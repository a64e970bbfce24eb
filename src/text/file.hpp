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

// The size of a regular, non-empty file; false for anything else (missing,
// unreadable, a directory, a device, a FIFO, an empty file).
bool regular_file_size(const std::string& file_name, std::size_t& size);

// The whole of a regular, non-empty file, read into a buffer of exactly its
// size. False (and the buffer released) when the file is no such file or
// cannot be read whole.
bool read_whole_file(const std::string& file_name, page_memory& buffer);

} // namespace txt
