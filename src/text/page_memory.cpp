#include "text/page_memory.hpp"

#include <new>
#include <sys/mman.h>

namespace txt {

void page_memory::resize(std::size_t bytes)
{
    if (bytes == 0) {
        release();
        return;
    }
    void* p = data_ ? ::mremap(data_, bytes_, bytes, MREMAP_MAYMOVE)
                    : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);
    data_ = p;
    bytes_ = bytes;
}

void page_memory::release()
{
    if (data_)
        ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
}

std::uint64_t* offset_array::reserve(std::size_t count)
{
    const std::size_t needed = count * sizeof(std::uint64_t);
    if (needed > memory_.size()) {
        std::size_t bytes = memory_.size() ? memory_.size() : std::size_t(1) << 21;
        while (bytes < needed)
            bytes *= 2;
        memory_.resize(bytes);
    }
    return data();
}

} // namespace txt
