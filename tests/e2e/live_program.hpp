// Drives one of the programs while it runs, for the tests where a fault would
// show as a hang: input is sent a piece at a time, output is read up to a
// marker, and every wait has a deadline. Standard error goes to a file.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {

class live_program {
public:
    using milliseconds = std::chrono::milliseconds;

    // The program starts with SIGPIPE at its default action unless
    // `ignore_sigpipe`; `environment` entries (NAME=value) are added to the
    // test's own environment.
    live_program(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                 bool ignore_sigpipe = false, const std::vector<std::string>& environment = {})
        : error_file_(directory + "/live_program_stderr.txt")
    {
        // A program that has ended must not take the test with it.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int err = ::open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::chdir(directory.c_str()) != 0)
                ::_exit(126);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err, 2);
            std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
            for (const std::string& e : environment)
                ::putenv(const_cast<char*>(e.c_str()));
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
        ::fcntl(to_child_, F_SETFL, O_NONBLOCK);
        ::fcntl(from_child_, F_SETFL, O_NONBLOCK);
    }

    ~live_program()
    {
        close_input();
        close_output();
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
    }

    live_program(const live_program&) = delete;
    live_program& operator=(const live_program&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all of `text`, reading (and keeping) output meanwhile so that
    // the program never stalls on a full pipe. False when the program stopped
    // reading (it ended) or the deadline passed.
    bool send(const std::string& text, milliseconds timeout = milliseconds(20000))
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

    // Reads until the output holds `marker` `count` more times than when
    // the last read_until returned; the text read so far stays in output().
    bool read_until(const std::string& marker, std::size_t count = 1, milliseconds timeout = milliseconds(20000))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::size_t seen = 0;
            std::size_t at = output_.find(marker, consumed_);
            std::size_t last = std::string::npos;
            while (at != std::string::npos && seen < count) {
                ++seen;
                last = at;
                at = output_.find(marker, at + marker.size());
            }
            if (seen == count) {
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

    const std::string& output() const { return output_; }

    void close_input()
    {
        if (to_child_ >= 0)
            ::close(to_child_);
        to_child_ = -1;
    }

    // The reader goes away: the program's next write finds no reader.
    void close_output()
    {
        if (from_child_ >= 0)
            ::close(from_child_);
        from_child_ = -1;
    }

    // Resident memory in KiB, from /proc.
    long rss_kb() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, 6, "VmRSS:") == 0)
                return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }

    // The exit code, or 128 + N when ended by signal N; -1 when the program
    // is still running at the deadline (it is then killed).
    int wait(milliseconds timeout = milliseconds(20000))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (from_child_ >= 0)
                drain();
            int status = 0;
            const pid_t got = ::waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ended_ = true;
                return -1;
            }
            ::usleep(2000);
        }
    }

    // Everything the program wrote to standard error.
    std::string error_text() const
    {
        std::ifstream file(error_file_, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static bool wait_for(pollfd* fds, nfds_t n, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            const int r = ::poll(fds, n, static_cast<int>(left));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    // Reads what is there; false at the end of output.
    bool drain()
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

    std::string error_file_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool ended_ = false;
    std::string output_;
    std::size_t consumed_ = 0;
};

} // namespace e2e
