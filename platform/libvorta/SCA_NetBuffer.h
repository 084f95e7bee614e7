// A byte buffer for the frames of the control connection.
//
// Up to SCA_NET_MAPPED_BUFFER bytes it lives on the heap like a string. A
// larger one is an anonymous mapping of its own, marked for huge pages where
// the system has them: a report of many megabytes then grows without being
// copied or filled with zeros first, and is faulted in 2 MiB at a time
// instead of 4 KiB. Room reserved in a mapping is address space only; memory
// comes as bytes are written.
#pragma once

#include <cstddef>

constexpr std::size_t SCA_NET_MAPPED_BUFFER = 1024 * 1024;

class SCA_NetBuffer {
public:
    SCA_NetBuffer() = default;
    ~SCA_NetBuffer() { Release(); }
    SCA_NetBuffer(SCA_NetBuffer&& other) noexcept { Swap(other); }
    SCA_NetBuffer& operator=(SCA_NetBuffer&& other) noexcept
    {
        if (this != &other) {
            Release();
            Swap(other);
        }
        return *this;
    }
    SCA_NetBuffer(const SCA_NetBuffer&) = delete;
    SCA_NetBuffer& operator=(const SCA_NetBuffer&) = delete;

    char* Data() { return m_data; }
    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }

    // Makes room for size bytes in all. 0 when the memory cannot be had;
    // the buffer is then as it was.
    int Reserve(std::size_t size);
    // Sets the size, keeping the bytes below it; bytes added are not set.
    // Growing past the room doubles it at least. 0 as Reserve.
    int Resize(std::size_t size);
    // Appends length bytes.
    int Append(const void* bytes, std::size_t length);
    // Size 0; the memory is kept for the next use.
    void Clear() { m_size = 0; }
    // Size 0 and the memory given back.
    void Release();
    void Swap(SCA_NetBuffer& other) noexcept;

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    // Bytes of the mapping, 0 for a heap block.
    std::size_t m_mapped = 0;
};
