// Runs one of the programs on a scripted session: arguments, standard input,
// working directory in; standard output, standard error and exit code out.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct outcome {
    std::string out;
    std::string err;
    int exit_code = -1; // 128 + N when ended by signal N
};

outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    const std::string& working_directory);

// Replaces the measured times with "<time>", only where they have the
// printed form: "Time: " then at least 8 characters with 5 decimals then
// "ms", and "Total time: " then at least 6 characters with 3 decimals then
// "sec". A time in any other form stays, so that a comparison shows it.
std::string mask_times(const std::string& text);

// A fresh directory for one test's files, removed with everything in it.
class scratch_directory {
public:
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

} // namespace e2e
