// "output_delimiter = X" and "input_delimiter = X".
#pragma once

#include <string>

class tabsift;

// True when a new value was stored.
bool set_output_delimiter(const std::string& line, tabsift& engine);
bool set_input_delimiter(const std::string& line, tabsift& engine);
