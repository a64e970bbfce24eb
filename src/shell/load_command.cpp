/*
 * Times engine.load alone, on the second word of the line, and prints either the failure or the
 * seconds taken.
 */
#include "shell/load_command.hpp"

#include "engine/tabsift.hpp"
#include "text/strings.hpp"
#include "text/timer.hpp"

#include <cstdio>
#include <deque>
#include <iostream>

bool load_dsv(std::string line, tabsift& engine)
{
    std::deque<std::string> words;
    txt::split(" \t", line, words, 2);
    // A bare "load" has no second word: the engine stays untouched and nothing is printed.
    if (words.size() < 2)
        return true;
    const std::string& file_name = words[1];

    txt::timer timer;
    timer.start();
    if (!engine.load(file_name)) {
        std::cout << "Failed to load: " << file_name << std::endl;
        return false;
    }
    timer.stop();
    std::printf("Successfully loaded: %s - Total time: %6.3fsec\n", file_name.c_str(), timer.time_seconds());
    return true;
}
