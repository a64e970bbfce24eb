// Runs one of the programs as a child process with its standard input and
// output on pipes and its standard error in a file. live_program drives it
// while it runs (input a piece at a time, output read up to a marker);
// run_program hands it a whole session at once. Every wait has a deadline,
// so that a program that hangs fails its test instead of stalling it.
#pragma once

#include "support/scratch_directory.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

class live_program {
public:
    using milliseconds = std::chrono::milliseconds;
    static constexpr milliseconds default_timeout{20000};

    // Starts `program` in `directory` (the test's own when empty). SIGPIPE
    // is at its default action unless `ignore_sigpipe`; `environment`
    // entries (NAME=value) replace or add to the test's own environment.
    live_program(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                 bool ignore_sigpipe = false, const std::vector<std::string>& environment = {});
    ~live_program();
    live_program(const live_program&) = delete;
    live_program& operator=(const live_program&) = delete;

    // Writes all of `text`, reading (and keeping) output meanwhile so that
    // the program never stalls on a full pipe. False when the program stopped
    // reading (it ended) or the deadline passed.
    bool send(const std::string& text, milliseconds timeout = default_timeout);

    // Reads until the output holds `marker` `count` more times than when
    // the last read_until returned; the text read so far stays in output().
    bool read_until(const std::string& marker, std::size_t count = 1, milliseconds timeout = default_timeout);

    const std::string& output() const { return output_; }

    void close_input();
    // The reader goes away: the program's next write finds no reader.
    void close_output();

    // Resident memory and the size of the address space in KiB, from /proc.
    long rss_kb() const { return status_kb("VmRSS:"); }
    long address_space_kb() const { return status_kb("VmSize:"); }

    // The exit code, or 128 + N when ended by signal N; -1 when the program
    // is still running at the deadline (it is then killed). The output it
    // wrote before it ended is all in output() afterwards.
    int wait(milliseconds timeout = default_timeout);

    // Everything the program wrote to standard error.
    std::string error_text() const;

private:
    long status_kb(const std::string& field) const;

    // Reads what is there; false at the end of output.
    bool drain();

    scratch_directory error_directory_;
    std::string error_file_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool ended_ = false;
    std::string output_;
    std::size_t consumed_ = 0;
};

struct outcome {
    std::string out;
    std::string err;
    int exit_code = -1; // 128 + N when ended by signal N
};

// The whole session: arguments, standard input and working directory in;
// standard output, standard error and exit code out. `timeout` bounds the
// writing of the input and, again, the wait for the end.
outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    const std::string& working_directory,
                    live_program::milliseconds timeout = live_program::default_timeout);

} // namespace support
