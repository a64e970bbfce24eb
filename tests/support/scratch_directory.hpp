// A fresh directory for one test's files, removed with everything in it when
// the object goes.
#pragma once

#include <string>

namespace support {

class scratch_directory {
public:
    // Under $TMPDIR, or /tmp when it is unset or empty.
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file (bytes exactly as given) and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

} // namespace support
