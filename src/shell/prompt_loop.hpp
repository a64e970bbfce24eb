// The interactive shell: prompt, read, record, recognise, run.
#pragma once

#include <deque>
#include <string>
#include <vector>

class tabsift;

struct shell_state {
    std::string line;
    std::deque<std::string> history;
    std::vector<bool> selection;
    bool count_mode = false;
};

// Runs until "exit", "quit" or the end of standard input, and then true;
// false as soon as standard output is found to have failed.
bool run_prompt_loop(tabsift& engine, shell_state& shell);

// One line as read into shell.line: trim, record, recognise, run. False when
// the line ends the session.
bool process_line(tabsift& engine, shell_state& shell);
