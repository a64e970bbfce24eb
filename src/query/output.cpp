#include "query/output.hpp"

#include <cstdio>
#include <unistd.h>

void buffer_standard_output()
{
    if (::isatty(STDOUT_FILENO))
        return;
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}
