#include "shell/prompt_loop.hpp"

#include "engine/tabsift.hpp"
#include "query/generate_results.hpp"
#include "query/output.hpp"
#include "query/parse_query.hpp"
#include "shell/delimiter_commands.hpp"
#include "shell/history.hpp"
#include "shell/listings.hpp"
#include "shell/load_command.hpp"
#include "text/strings.hpp"

#include <iostream>

namespace {

void run_query(std::string& line, shell_state& shell, tabsift& engine)
{
    shell.selection.assign(engine.column_list.size(), true);
    shell.count_mode = false;
    if (!parse_query<std::allocator<bool>, std::vector>(line, shell.selection, shell.count_mode, engine))
        return;
    if (!engine.add_filter(line) || !engine.loaded_file_intact()) {
        std::cout << engine.last_error << std::endl;
        return;
    }
    generate_results<std::allocator<bool>, std::vector>(shell.selection, engine, shell.count_mode);
}

// Commands are tested in a fixed order; some match the whole line, others
// any line that begins with the word. Returns false when the line ends the
// loop.
bool dispatch(std::string& line, shell_state& shell, tabsift& engine)
{
    using txt::iequals;
    using txt::istarts_with;

    // A recalled line goes on through the rest of the table, never through
    // "exec" again.
    if (istarts_with(line, "exec") && !lookup_history<std::allocator<std::string>, std::deque>(shell.history, line))
        return true;

    if (iequals(line, "exit") || iequals(line, "quit"))
        return false;
    if (iequals(line, "help")) {
        print_help();
    } else if (iequals(line, "list")) {
        display_columns(engine);
    } else if (istarts_with(line, "load")) {
        load_dsv(line, engine);
    } else if (iequals(line, "history")) {
        // The "history" line itself is never listed, so its numbers stay
        // the ones "exec" takes.
        if (!shell.history.empty())
            shell.history.pop_back();
        display_history<std::allocator<std::string>, std::deque>(shell.history);
    } else if (istarts_with(line, "output_delimiter")) {
        set_output_delimiter(line, engine);
    } else if (istarts_with(line, "input_delimiter")) {
        set_input_delimiter(line, engine);
    } else if (istarts_with(line, "information") || istarts_with(line, "info")) {
        information(engine);
    } else {
        run_query(line, shell, engine);
    }
    return true;
}

} // namespace

bool run_prompt_loop(tabsift& engine, shell_state& shell)
{
    for (;;) {
        std::cout << "\nEnter query: ";
        // Once standard output has failed no answer can be shown: the
        // session ends there rather than turn input into nothing.
        if (!flush_standard_output())
            return false;
        if (!std::getline(std::cin, shell.line)) {
            // End of input ends the session as "exit" would.
            std::cout << "\n";
            return flush_standard_output();
        }
        if (!process_line(engine, shell))
            return flush_standard_output();
    }
}

bool process_line(tabsift& engine, shell_state& shell)
{
    txt::remove_leading_trailing(" \t\n\r", shell.line);
    if (shell.line.empty())
        return true;
    if (shell.history.empty() || shell.history.back() != shell.line)
        shell.history.push_back(shell.line);
    return dispatch(shell.line, shell, engine);
}
