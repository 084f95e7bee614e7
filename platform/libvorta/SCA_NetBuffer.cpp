#include "SCA_NetBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::size_t RoundUp(std::size_t n, std::size_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// A mapping of bytes (a multiple of kHugePage) starting on a huge-page
// boundary, so that all of it can be backed by huge pages. nullptr when the
// system refuses the address space.
char* MapAligned(std::size_t bytes)
{
    std::size_t span = bytes + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start)
        munmap(p, aligned - start);
    std::size_t tail = start + span - (aligned + bytes);
    if (tail)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    // Only advice: without huge pages the mapping works with small ones.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

} // namespace

int SCA_NetBuffer::Reserve(std::size_t size)
{
    if (size <= m_capacity)
        return 1;
    if (size < SCA_NET_MAPPED_BUFFER) {
        void* p = std::realloc(m_data, size);
        if (!p)
            return 0;
        m_data = static_cast<char*>(p);
        m_capacity = size;
        return 1;
    }
    std::size_t bytes = RoundUp(size, kHugePage);
    char* p = MapAligned(bytes);
    if (!p)
        return 0;
    // Only the bytes in use are copied (the pages beyond them were never
    // touched); a mapping's old pages go back at once.
    if (m_size)
        std::memcpy(p, m_data, m_size);
    if (m_mapped)
        munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = p;
    m_capacity = m_mapped = bytes;
    return 1;
}

int SCA_NetBuffer::Resize(std::size_t size)
{
    if (size > m_capacity) {
        std::size_t want = m_capacity * 2 > size ? m_capacity * 2 : size;
        if (!Reserve(want) && !Reserve(size))
            return 0;
    }
    m_size = size;
    return 1;
}

int SCA_NetBuffer::Append(const void* bytes, std::size_t length)
{
    std::size_t at = m_size;
    if (!Resize(m_size + length))
        return 0;
    if (length)
        std::memcpy(m_data + at, bytes, length);
    return 1;
}

void SCA_NetBuffer::Release()
{
    if (m_mapped)
        munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = m_mapped = 0;
}

void SCA_NetBuffer::Swap(SCA_NetBuffer& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_mapped, other.m_mapped);
}
