// Splits a query line into its filter and an optional "select" or "count"
// prefix.
#pragma once

#include "engine/tabsift.hpp"
#include "text/strings.hpp"

#include <deque>
#include <iostream>
#include <string>

// On true the line holds only the filter text, and the selection and the
// count flag say what to print. On false nothing is to run; a name that is no
// column has been reported.
template <typename Allocator, template <typename, typename> class Sequence>
bool parse_query(std::string& line, Sequence<bool, Allocator>& selection, bool& count_mode, tabsift& engine)
{
    std::deque<std::string> parts;
    txt::split("|", line, parts);
    txt::remove_empty_strings(parts);

    if (parts.size() == 1) {
        line = parts[0];
        return true;
    }
    if (parts.size() != 2)
        return false;

    if (txt::istarts_with(parts[0], "select")) {
        selection.assign(selection.size(), false);
        std::deque<std::string> words;
        txt::split(", ", parts[0], words);
        // The first word is the keyword with whatever is joined to it.
        for (std::size_t w = 1; w < words.size(); ++w) {
            const std::string& word = words[w];
            if (word.empty())
                continue;
            bool found = false;
            for (std::size_t i = 0; i < engine.column_list.size(); ++i) {
                if (txt::iequals(engine.column_list[i].name, word)) {
                    selection[i] = true;
                    found = true;
                    break;
                }
            }
            if (!found) {
                std::cout << "Error - Invalid column: [" << word << "]" << std::endl;
                return false;
            }
        }
        line = parts[1];
        return true;
    }
    if (txt::istarts_with(parts[0], "count")) {
        count_mode = true;
        line = parts[1];
        return true;
    }
    return false;
}
