/*
 * Both commands go through one helper, which checks the preamble, trims the rest and stores it in
 * the engine string passed by reference. Only the string changes here: the grid stays as it was
 * split, and a new input delimiter takes effect at the next load.
 */
#include "shell/delimiter_commands.hpp"

#include "engine/tabsift.hpp"
#include "text/strings.hpp"

#include <iostream>

namespace {

// The value follows the preamble; blanks and quotes around it are dropped,
// so a quoted value can hold a tab or a blank inside.
bool set_delimiter(const std::string& line, const std::string& preamble, const char* format_message,
                   const char* confirmation, std::string& delimiter)
{
    if (!txt::istarts_with(line, preamble)) {
        std::cout << format_message << std::endl;
        return false;
    }
    std::string value = line.substr(preamble.size());
    txt::remove_leading_trailing(" '\"", value);
    // An empty value is refused without a message, and the old delimiter stays.
    if (value.empty())
        return false;
    delimiter = value;
    std::cout << confirmation << delimiter << std::endl;
    return true;
}

} // namespace

bool set_output_delimiter(const std::string& line, tabsift& engine)
{
    // The blank after the equals sign is part of the match, so "output_delimiter =;" gets the
    // format message.
    static const std::string preamble = "output_delimiter = ";
    return set_delimiter(line, preamble, "Invalid format for command. eg: output_delimiter = |",
                         "Output delimiter set to: ", engine.output_delimiter);
}

bool set_input_delimiter(const std::string& line, tabsift& engine)
{
    static const std::string preamble = "input_delimiter = ";
    return set_delimiter(line, preamble, "Invalid format for command. eg: input_delimiter = |",
                         "Input delimiter set to: ", engine.input_delimiter);
}
