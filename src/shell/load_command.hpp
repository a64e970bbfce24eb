// "load FILE": replace the loaded file and report the time it took.
#pragma once

#include <string>

class tabsift;

// False only when a load was tried and failed.
bool load_dsv(std::string line, tabsift& engine);
