// tabsift: load one delimiter-separated file, then answer filter, select and
// count queries typed at the prompt.
//
//   tabsift FILE [INPUT_DELIMITERS [OUTPUT_DELIMITER]]
#include "engine/tabsift.hpp"
#include "query/output.hpp"
#include "shell/prompt_loop.hpp"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// A standard descriptor that was closed is opened on /dev/null, lowest first,
// so that no file opened later takes its number: the data file must never be
// read as commands or written over by results.
void open_closed_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            return;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    open_closed_standard_descriptors();

    // Both delimiters until the command line names others.
    const std::string default_delimiter = "|";
    std::string file_name;
    std::string input_delimiter = default_delimiter;
    std::string output_delimiter = default_delimiter;
    if (argc >= 2 && argc <= 4) {
        file_name = argv[1];
        if (argc >= 3)
            input_delimiter = argv[2];
        if (argc >= 4)
            output_delimiter = argv[3];
    }

    buffer_standard_output();

    tabsift engine;
    engine.input_delimiter = input_delimiter;
    engine.output_delimiter = output_delimiter;

    if (!file_name.empty()) {
        if (!engine.load(file_name)) {
            std::cerr << "Error - Failed to load: " << file_name << std::endl;
            return 1;
        }
        std::cout << "Successfully loaded " << engine.file_name << "\n";
    }

    shell_state shell;
    shell.selection.assign(engine.column_list.size(), true);
    if (!run_prompt_loop(engine, shell)) {
        report_output_failure();
        return 1;
    }
    return 0;
}
