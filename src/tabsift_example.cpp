// tabsift: load one delimiter-separated file, then answer filter, select and
// count queries typed at the prompt.
//
//   tabsift FILE [INPUT_DELIMITERS [OUTPUT_DELIMITER]]
#include "engine/tabsift.hpp"
#include "query/output.hpp"
#include "shell/prompt_loop.hpp"

#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    std::string file_name;
    std::string input_delimiter = "|";
    std::string output_delimiter = "|";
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
    run_prompt_loop(engine, shell);
    return 0;
}
