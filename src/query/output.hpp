// Standard output, for result rows and everything else the shell writes.
//
// When standard output is not a terminal it gets a large buffer, so that
// millions of result rows cost little more than their bytes. std::cout stays
// synchronised with printf, so both share this buffer in call order, and the
// prompt still flushes it before every read.
//
// A write that fails (a full disk, a reader gone while SIGPIPE is ignored)
// is noticed at the row where it happens or, at the latest, at the next
// flush, and its reason is the system's error at that moment: lost output
// is never taken for success.
#pragma once

#include <string>

void buffer_standard_output();

// Writes the bytes; false once standard output has failed.
bool write_standard_output(const std::string& bytes);

// Flushes everything written so far; false once standard output has failed,
// now or earlier.
bool flush_standard_output();

// "Error - Failed to write output: " and the reason of the first failure,
// on standard error.
void report_output_failure();
