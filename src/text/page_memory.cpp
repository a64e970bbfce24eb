/*
 * Holds one private anonymous mapping, grown, prefaulted and unmapped through data_ and bytes_,
 * which change together because every kernel call needs both.
 */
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
    // Thrown before the members change, so the old mapping stays held and intact.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data_ = p;
    bytes_ = bytes;
}

void page_memory::prefault()
{
    if (data_)
        ::madvise(data_, bytes_, MADV_POPULATE_WRITE);
}

void page_memory::release()
{
    if (data_)
        ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
}

std::size_t page_memory::grown_size(std::size_t current, std::size_t needed)
{
    std::size_t bytes = current ? current : std::size_t(1) << 16;
    // Starting from nothing, a need of 200000 goes 65536, 131072, 262144.
    while (bytes < needed)
        bytes *= 2;
    return bytes;
}

} // namespace txt
