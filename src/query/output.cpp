/*
 * Sends bytes through std::cout and flushes both stream layers, with each outcome passing through
 * note(), which keeps only the first failure and its errno for the later report.
 */
#include "query/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

// Standard output belongs to the process, and so does its first failure.
bool failed = false;
int failure_reason = 0;

bool note(bool ok)
{
    if (!ok && !failed) {
        failed = true;
        // EIO fills in when errno is 0, so the report still has a reason to name.
        failure_reason = errno ? errno : EIO;
    }
    return !failed;
}

} // namespace

void buffer_standard_output()
{
    if (::isatty(STDOUT_FILENO))
        return;
    // Static because stdout goes on using the buffer until the process exits; setvbuf has to run
    // before any other operation on the stream.
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

bool write_standard_output(const std::string& bytes)
{
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return note(static_cast<bool>(std::cout));
}

bool flush_standard_output()
{
    std::cout.flush();
    const bool ok = std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout);
    return note(ok);
}

void report_output_failure()
{
    std::cerr << "Error - Failed to write output: " << std::strerror(failure_reason) << std::endl;
}
