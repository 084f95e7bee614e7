// Wipes a secret (a key, a signature, a password) when the guard leaves
// scope, on every way out: the normal end, an early return, an exception.
// The guard refers to storage it does not own; that storage outlives it.
//
// A std::string or byte vector is wiped over its whole capacity (so the tail
// an earlier, longer value left behind goes too) and left empty. Storage a
// string or vector gave up while it grew is beyond any guard's reach: a
// secret that must not leave copies gets its final size before it is copied
// in.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

// The wipe the guard does, for a secret that goes before its scope ends:
// bytes overwritten by a call the compiler cannot leave out as a dead store;
// a string or byte vector over its whole capacity, left empty.
void SCA_Wipe(void* bytes, std::size_t length);
void SCA_Wipe(std::string& text);
void SCA_Wipe(std::vector<unsigned char>& bytes);
template <class T, std::size_t N>
void SCA_Wipe(T (&buffer)[N])
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain bytes can be wiped");
    SCA_Wipe(buffer, sizeof(buffer));
}

class SCA_WipeGuard {
public:
    SCA_WipeGuard(void* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}
    template <class T, std::size_t N>
    explicit SCA_WipeGuard(T (&buffer)[N]) : m_bytes(buffer), m_length(sizeof(buffer))
    {
        static_assert(std::is_trivially_copyable_v<T>, "only plain bytes can be wiped");
    }
    explicit SCA_WipeGuard(std::string& text) : m_text(&text) {}
    explicit SCA_WipeGuard(std::vector<unsigned char>& bytes) : m_vector(&bytes) {}
    ~SCA_WipeGuard();

    SCA_WipeGuard(const SCA_WipeGuard&) = delete;
    SCA_WipeGuard& operator=(const SCA_WipeGuard&) = delete;

private:
    void* m_bytes = nullptr;
    std::size_t m_length = 0;
    std::string* m_text = nullptr;
    std::vector<unsigned char>* m_vector = nullptr;
};
