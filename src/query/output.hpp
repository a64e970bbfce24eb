// Standard output for result rows.
#pragma once

// When standard output is not a terminal, give it a large buffer so that
// millions of result rows cost little more than their bytes. std::cout stays
// synchronised with printf, so both share this buffer in call order, and the
// prompt still flushes it before every read.
void buffer_standard_output();
