// measure REPORT CAPTURE PROGRAM [ARGS...]: run PROGRAM with this process's
// standard input and error, and write "wall_seconds peak_rss_kib exit_status
// output_bytes" to REPORT. With CAPTURE "-" the program's standard output is
// this one's (so /dev/null stays /dev/null) and output_bytes is 0; otherwise
// its output goes through a pipe that is counted and dropped, and the last
// 4 KiB of it are written to CAPTURE, enough for a query's closing summary.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t tail_size = 4096;

// Reads the pipe to its end: counts the bytes, keeps the last tail_size.
std::string drain(int fd, unsigned long long& total)
{
    static char buffer[1 << 20];
    std::string tail;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<unsigned long long>(n);
        // Only the last tail_size bytes of a read can end up in the tail, so
        // a large output costs no copy beyond the read itself.
        const std::size_t kept = std::min(static_cast<std::size_t>(n), tail_size);
        tail.append(buffer + n - kept, kept);
        if (tail.size() > tail_size)
            tail.erase(0, tail.size() - tail_size);
    }
    return tail;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: measure REPORT CAPTURE PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string report = argv[1];
    const std::string capture = argv[2];
    const bool capturing = capture != "-";

    int pipe_fds[2] = {-1, -1};
    if (capturing) {
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            std::perror("measure: pipe");
            return 1;
        }
        // A large pipe lets the program hand over its 1 MiB output buffer in
        // one write instead of sixteen waits.
        ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("measure: fork");
        return 1;
    }
    if (child == 0) {
        if (capturing)
            ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::execvp(argv[3], argv + 3);
        std::fprintf(stderr, "measure: cannot run %s: %s\n", argv[3], std::strerror(errno));
        _exit(127);
    }

    unsigned long long output_bytes = 0;
    std::string tail;
    if (capturing) {
        ::close(pipe_fds[1]);
        tail = drain(pipe_fds[0], output_bytes);
        ::close(pipe_fds[0]);
    }
    int status = 0;
    struct rusage usage;
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("measure: wait4");
            return 1;
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    if (capturing) {
        std::FILE* out = std::fopen(capture.c_str(), "wb");
        if (!out || std::fwrite(tail.data(), 1, tail.size(), out) != tail.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "measure: cannot write %s\n", capture.c_str());
            return 1;
        }
    }
    std::FILE* out = std::fopen(report.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "measure: cannot write %s\n", report.c_str());
        return 1;
    }
    std::fprintf(out, "%.6f %ld %d %llu\n", seconds, usage.ru_maxrss, exit_status, output_bytes);
    return std::fclose(out) == 0 ? 0 : 1;
}
