// The shell's history of entered lines: listing it, and recalling an entry
// by its number for "exec".
#pragma once

#include "text/number.hpp"
#include "text/strings.hpp"

#include <cstdint>
#include <deque>
#include <iostream>
#include <string>

// "exec N": replace the line with entry N and echo it. Silent false when the
// line names no existing entry.
template <typename Allocator, template <typename, typename> class Sequence>
bool lookup_history(const Sequence<std::string, Allocator>& history, std::string& line)
{
    if (history.empty())
        return false;
    std::deque<std::string> tokens;
    txt::split(" \t", line, tokens, 2);
    if (tokens.size() < 2)
        return false;
    std::uint32_t index = 0;
    if (!txt::string_to_uint32(tokens[1], index))
        return false;
    if (index >= history.size())
        return false;
    line = history[index];
    std::cout << "Query: " << line << std::endl;
    return true;
}

template <typename Allocator, template <typename, typename> class Sequence>
void display_history(const Sequence<std::string, Allocator>& history)
{
    for (std::size_t i = 0; i < history.size(); ++i) {
        const std::string number = std::to_string(i);
        std::cout << (number.size() == 1 ? "0" : "") << number << ' ' << history[i] << std::endl;
    }
    std::cout << "Number of queries: " << history.size() << std::endl;
}
