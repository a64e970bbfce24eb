/*
 * Runs a program as a child process with its three standard streams on pipes, and gives tests a
 * temporary directory and a way to hide varying times. The parent feeds input and collects both
 * outputs in one poll loop, then reaps the child for its exit code. Failed system calls in the
 * parent become exceptions carrying the errno text. Time masking is a separate pass over captured
 * text, so the collected output itself stays as the child wrote it.
 */
#include "session.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// Reads errno, so it must be called before anything else can change it.
void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// Close-on-exec drops the child's spare pipe ends at exec; a leftover write end of its own input
// would keep it from ever seeing end of file. Descriptors made by dup2 do not inherit the flag.
void make_pipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe2");
}

// Takes `width` characters of the form " *[0-9]+\.[0-9]{decimals}" at `at`
// when the text there has that form and is at least `width` long.
std::size_t time_length(const std::string& text, std::size_t at, std::size_t width, std::size_t decimals)
{
    std::size_t i = at;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    // At least one digit must precede the point, so ".12345" gives 0.
    if (i == digits || i >= text.size() || text[i] != '.')
        return 0;
    const std::size_t point = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    // With width 8 and 5 decimals, " 0.01234" gives 8, while "0.01234" is one character short and
    // gives 0.
    if (i - point != decimals || i - at < width)
        return 0;
    return i - at;
}

void mask(std::string& text, const std::string& label, const std::string& unit, std::size_t width,
          std::size_t decimals)
{
    // The search is case-sensitive, so "Time: " does not match inside "Total time: ".
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        const std::size_t start = at + label.size();
        const std::size_t n = time_length(text, start, width, decimals);
        // The unit must follow directly, or the number stays as printed.
        if (n && text.compare(start + n, unit.size(), unit) == 0)
            text.replace(start, n, "<time>");
    }
}

} // namespace

outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    const std::string& working_directory)
{
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);

    // The pointers borrow from program and args, which outlive the exec; execv needs the null at
    // the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    // The child leaves through _exit, so it neither unwinds into the test nor flushes stdio
    // buffers copied from the parent.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (!working_directory.empty() && ::chdir(working_directory.c_str()) != 0)
            ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    outcome result;
    std::size_t written = 0;
    int to_child = in[1];
    // Closing at once gives the child end of file. Otherwise the pipe is non-blocking, so a large
    // input cannot stall the parent while the child waits for its output to be read.
    if (input.empty()) {
        ::close(to_child);
        to_child = -1;
    } else {
        ::fcntl(to_child, F_SETFL, O_NONBLOCK);
    }
    // The child may stop reading (and exit) before it has all its input.
    ::signal(SIGPIPE, SIG_IGN);

    int from_out = out[0], from_err = err[0];
    char buffer[65536];
    // Both outputs are drained together, since a child blocked on one full pipe would never finish
    // the other. The loop ends at end of file on both, even with input left over.
    while (from_out >= 0 || from_err >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        if (to_child >= 0)
            fds[n++] = {to_child, POLLOUT, 0};
        if (from_out >= 0)
            fds[n++] = {from_out, POLLIN, 0};
        if (from_err >= 0)
            fds[n++] = {from_err, POLLIN, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            fail("poll");
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (!fds[k].revents)
                continue;
            const int fd = fds[k].fd;
            if (fd == to_child) {
                const ssize_t w = ::write(fd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                // A lasting error such as EPIPE counts the input as fully written, which leads to
                // the close below.
                if (w < 0 && errno != EAGAIN && errno != EINTR)
                    written = input.size();
                if (written == input.size()) {
                    ::close(to_child);
                    to_child = -1;
                }
            } else {
                const ssize_t r = ::read(fd, buffer, sizeof buffer);
                if (r > 0) {
                    (fd == from_out ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
                } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                    ::close(fd);
                    (fd == from_out ? from_out : from_err) = -1;
                }
            }
        }
    }
    if (to_child >= 0)
        ::close(to_child);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by signal 11 gives 139.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string mask_times(const std::string& text)
{
    std::string masked = text;
    mask(masked, "Time: ", "ms\n", 8, 5);
    mask(masked, "Total time: ", "sec\n", 6, 3);
    return masked;
}

scratch_directory::scratch_directory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tabsift-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        fail("mkdtemp");
    path_ = pattern;
}

scratch_directory::~scratch_directory()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string scratch_directory::write(const std::string& name, const std::string& bytes) const
{
    const std::string full = path_ + "/" + name;
    std::ofstream file(full, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + full);
    return full;
}

} // namespace e2e
