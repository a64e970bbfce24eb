// What a piece of code writes to std::cout, caught for a test to compare.
// It needs nothing of googletest, so the fuzz targets use it as well.
#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace support {

// Swaps std::cout's buffer for the life of the object.
class cout_capture {
public:
    cout_capture() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
    ~cout_capture() { std::cout.rdbuf(saved_); }
    cout_capture(const cout_capture&) = delete;
    cout_capture& operator=(const cout_capture&) = delete;

    // Everything written since the capture began.
    std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
};

} // namespace support
