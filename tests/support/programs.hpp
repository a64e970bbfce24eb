// Both programs, for tests that run each of them on the same session. The
// including test program is built with TABSIFT_PROGRAM and
// TABSIFT_STREAM_PROGRAM set to their paths.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

inline const std::string& program_path(const std::string& name)
{
    static const std::string mapped = TABSIFT_PROGRAM;
    static const std::string stream = TABSIFT_STREAM_PROGRAM;
    return name == "tabsift" ? mapped : stream;
}

// Tests written as TEST_P(both_programs, ...) run once per program;
// GetParam() is the program's name.
class both_programs : public ::testing::TestWithParam<std::string> {
protected:
    const std::string& program() const { return program_path(GetParam()); }
};

} // namespace support

#define TABSIFT_RUN_ON_BOTH_PROGRAMS(suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(std::string("tabsift"), std::string("tabsift_stream")), \
                             [](const ::testing::TestParamInfo<std::string>& info) { return info.param; })
