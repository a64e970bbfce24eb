// The child process behind live_program and run_program: fork, pipes,
// deadlines and waiting, written once.
#include "support/live_program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// POSIX has the program declare environ itself; environment_with reads the test's own variables
// through it.
extern char** environ;

namespace support {

namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// The test's environment with `extra` entries replacing those of the same
// name; the strings must outlive the exec.
std::vector<std::string> environment_with(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so that an extra HOME=/x replaces HOME=/root but leaves
        // HOMEDIR=/y alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced)
            entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// The pointers borrow from `strings`, which must stay alive and unchanged while they are used;
// execve finds the end of each list by the null pointer.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

bool wait_for(pollfd* fds, nfds_t n, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Worked out again each round, so that a signal interrupting poll does not lengthen the
        // wait. The cast drops fractions, so less than 1 ms left counts as passed.
        const auto left = std::chrono::duration_cast<live_program::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        const int r = ::poll(fds, n, static_cast<int>(left));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

live_program::live_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& directory, bool ignore_sigpipe,
                           const std::vector<std::string>& environment)
    : error_file_(error_directory_.path() + "/stderr.txt")
{
    // A program that has ended must not take the test with it.
    std::signal(SIGPIPE, SIG_IGN);

    // All the child needs is built before the fork, leaving it nothing to allocate before execve.
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers(arguments);
    std::vector<std::string> variables = environment_with(environment);
    std::vector<char*> envp = pointers(variables);

    // Close-on-exec leaves the new program only the copies that dup2 makes as 0, 1 and 2. Were it
    // to inherit in[1], its standard input would never end when close_input closes the test's end.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        fail("pipe2");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        fail("pipe2");
    }
    const int err = ::open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0) {
        for (const int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        fail(error_file_.c_str());
    }

    pid_ = ::fork();
    if (pid_ == 0) {
        // _exit, so that the child runs none of the test's exit handlers and flushes none of its
        // copied buffers. The test sees a failed chdir as exit code 126 and a failed execve as
        // 127.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0)
            ::_exit(126);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        // An ignored signal stays ignored across execve, and the test ignores SIGPIPE, so the
        // default has to be put back here.
        std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The closes below can change errno. The test's copy of out[1] must go, or from_child_ would
    // never reach the end of output.
    const int fork_errno = errno;
    ::close(in[0]);
    ::close(out[1]);
    ::close(err);
    to_child_ = in[1];
    from_child_ = out[0];
    if (pid_ < 0) {
        // The destructor does not run for a constructor that throws, so the pipe ends are closed
        // here.
        close_input();
        close_output();
        errno = fork_errno;
        fail("fork");
    }
    ::fcntl(to_child_, F_SETFL, O_NONBLOCK);
    ::fcntl(from_child_, F_SETFL, O_NONBLOCK);
}

live_program::~live_program()
{
    close_input();
    close_output();
    // Once wait has reaped the child, its pid may belong to another process, so it is signalled
    // only before that; waitpid then keeps a killed child from staying a zombie.
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        int status;
        ::waitpid(pid_, &status, 0);
    }
}

bool live_program::send(const std::string& text, milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t written = 0;
    while (written < text.size()) {
        if (to_child_ < 0)
            return false;
        pollfd fds[2] = {{to_child_, POLLOUT, 0}, {from_child_, POLLIN, 0}};
        if (!wait_for(fds, from_child_ >= 0 ? 2 : 1, deadline))
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return false;
        if (fds[0].revents & POLLOUT) {
            const ssize_t n = ::write(to_child_, text.data() + written, text.size() - written);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                written += static_cast<std::size_t>(n);
        }
        if (from_child_ >= 0 && fds[1].revents)
            drain();
    }
    return true;
}

bool live_program::read_until(const std::string& marker, std::size_t count, milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Counts afresh from consumed_ after each read, so a marker split between two reads is
        // still found.
        std::size_t seen = 0;
        std::size_t at = output_.find(marker, consumed_);
        std::size_t last = std::string::npos;
        while (at != std::string::npos && seen < count) {
            ++seen;
            last = at;
            at = output_.find(marker, at + marker.size());
        }
        if (seen == count) {
            // Output after the last counted marker is left for the next call: with marker "> ",
            // count 2 and output "> x> y> ", consumed_ goes from 0 to 5 and the third marker is
            // still to be found.
            consumed_ = last + marker.size();
            return true;
        }
        if (from_child_ < 0)
            return false;
        pollfd fd = {from_child_, POLLIN, 0};
        if (!wait_for(&fd, 1, deadline))
            return false;
        drain();
    }
}

void live_program::close_input()
{
    if (to_child_ >= 0)
        ::close(to_child_);
    to_child_ = -1;
}

void live_program::close_output()
{
    if (from_child_ >= 0)
        ::close(from_child_);
    from_child_ = -1;
}

long live_program::status_kb(const std::string& field) const
{
    // A line such as "VmRSS:  1234 kB" gives 1234: strtol skips the blanks and stops at the unit.
    // The result is -1 when the file cannot be read or has no such line.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size(), field) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return -1;
}

int live_program::wait(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            // What it wrote just before it ended may still be in the pipe.
            if (from_child_ >= 0)
                drain();
            return exit_code(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ended_ = true;
            return -1;
        }
        // Reads output as it comes, else sleeps a moment.
        pollfd fd = {from_child_, POLLIN, 0};
        if (::poll(&fd, from_child_ >= 0 ? 1 : 0, 2) > 0)
            drain();
    }
}

std::string live_program::error_text() const
{
    std::ifstream file(error_file_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Needs an open, non-blocking from_child_: read then reports EAGAIN once the pipe is empty, which
// ends the loop. End of output or another error closes the descriptor, and the other methods take
// its -1 as the end.
bool live_program::drain()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        close_output();
        return false;
    }
}

outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    const std::string& working_directory, live_program::milliseconds timeout)
{
    live_program live(program, args, working_directory);
    // A program may end before it has read all its input; its output counts
    // all the same.
    live.send(input, timeout);
    // Without this, a program that reads to the end of its input would wait for more until the
    // deadline.
    live.close_input();
    outcome got;
    // wait comes before output(), since it collects the last of what the program wrote.
    got.exit_code = live.wait(timeout);
    got.out = live.output();
    got.err = live.error_text();
    return got;
}

} // namespace support
