// Elapsed time at microsecond resolution, from a monotonic clock so that a
// change of the wall clock never shows as a huge or negative time.
#pragma once

#include <chrono>
#include <cstdint>

namespace txt {

class timer {
public:
    void start() { start_ = stop_ = clock::now(); }
    void stop() { stop_ = clock::now(); }

    std::uint64_t time_us() const
    {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(stop_ - start_).count());
    }
    double time_seconds() const { return static_cast<double>(time_us()) * 0.000001; }
    double time_ms() const { return time_seconds() * 1000.0; }

private:
    using clock = std::chrono::steady_clock;
    clock::time_point start_ = clock::now();
    clock::time_point stop_ = start_;
};

} // namespace txt
