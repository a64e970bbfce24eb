// Memory taken from the kernel in whole pages, for the big flat arrays of a
// loaded file: it grows without copying (the pages are moved, not their
// bytes) and is backed by huge pages where the kernel allows, so that
// indexing a large file costs few page faults.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txt {

class page_memory {
public:
    page_memory() = default;
    ~page_memory() { release(); }
    page_memory(const page_memory&) = delete;
    page_memory& operator=(const page_memory&) = delete;

    // Keeps the first min(old, new) bytes. Throws std::bad_alloc when the
    // kernel refuses, like any other allocation.
    void resize(std::size_t bytes);
    void release();

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// A growable array of 64-bit offsets on page memory; growth doubles.
class offset_array {
public:
    std::uint64_t* data() { return static_cast<std::uint64_t*>(memory_.data()); }
    const std::uint64_t* data() const { return static_cast<const std::uint64_t*>(memory_.data()); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return memory_.size() / sizeof(std::uint64_t); }
    std::uint64_t operator[](std::size_t i) const { return data()[i]; }

    // Room for at least `count` entries; returns the (possibly moved) data.
    std::uint64_t* reserve(std::size_t count);
    // Entries up to `size` have been written through data().
    void set_size(std::size_t size) { size_ = size; }
    void clear()
    {
        memory_.release();
        size_ = 0;
    }

private:
    page_memory memory_;
    std::size_t size_ = 0;
};

} // namespace txt
