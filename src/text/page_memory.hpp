// Memory taken from the kernel in whole pages, for the big flat arrays of a
// loaded file: it grows without copying (the pages are moved, not their
// bytes), a page costs nothing until it is first written, and a release
// hands every page back at once.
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
    page_memory(page_memory&& other) noexcept : data_(other.data_), bytes_(other.bytes_)
    {
        other.data_ = nullptr;
        other.bytes_ = 0;
    }
    page_memory& operator=(page_memory&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = other.data_;
            bytes_ = other.bytes_;
            other.data_ = nullptr;
            other.bytes_ = 0;
        }
        return *this;
    }

    // Keeps the first min(old, new) bytes. Throws std::bad_alloc when the
    // kernel refuses, like any other allocation.
    void resize(std::size_t bytes);
    void release();

    // Have the kernel supply every page now, in one call, rather than one
    // fault per page when each is first written: cheaper for memory that is
    // about to be written whole. Only a matter of speed: where the kernel
    // cannot, the pages come at their first write.
    void prefault();

    // The size to grow to from `current` bytes to hold `needed`: doubling,
    // from 64 KiB, so that small files stay cheap to load.
    static std::size_t grown_size(std::size_t current, std::size_t needed);

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// A growable array of offsets on page memory; growth doubles.
template <typename T>
class page_array {
public:
    T* data() { return static_cast<T*>(memory_.data()); }
    const T* data() const { return static_cast<const T*>(memory_.data()); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return memory_.size() / sizeof(T); }
    T operator[](std::size_t i) const { return data()[i]; }

    // Room for at least `count` entries; returns the (possibly moved) data.
    T* reserve(std::size_t count)
    {
        if (count > capacity())
            memory_.resize(page_memory::grown_size(memory_.size(), count * sizeof(T)));
        return data();
    }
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
