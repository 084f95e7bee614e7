// A counter or status value that one thread changes while others read it:
// the progress figures of a running search, polled by the progress displays,
// the command-line status line and the server's status objects.
//
// Every access is a relaxed atomic one, so a reader on another thread always
// sees a whole value (never a torn or racy read) and the writer pays no more
// than a plain store; increments are atomic as well, so several writers
// never lose a count. The value converts to and from T, so records use it
// like the plain member it replaces. Values are independent of each other:
// a reader that needs several at one moment takes them under the writer's
// lock instead.
#pragma once

#include <atomic>
#include <type_traits>

template <class T>
class SCA_SharedValue {
public:
    SCA_SharedValue(T value = T()) : m_value(value) {}
    SCA_SharedValue(const SCA_SharedValue& other) : m_value(other.Get()) {}
    SCA_SharedValue& operator=(const SCA_SharedValue& other)
    {
        Set(other.Get());
        return *this;
    }
    SCA_SharedValue& operator=(T value)
    {
        Set(value);
        return *this;
    }

    T Get() const { return m_value.load(std::memory_order_relaxed); }
    void Set(T value) { m_value.store(value, std::memory_order_relaxed); }
    operator T() const { return Get(); }

    SCA_SharedValue& operator+=(T delta)
    {
        Add(delta);
        return *this;
    }
    SCA_SharedValue& operator-=(T delta)
    {
        if constexpr (std::is_integral_v<T>)
            m_value.fetch_sub(delta, std::memory_order_relaxed);
        else
            Set(Get() - delta);
        return *this;
    }
    T operator++() { return Add(1) + 1; }
    T operator++(int) { return Add(1); }
    T operator--()
    {
        *this -= 1;
        return Get();
    }

private:
    // The value before the addition.
    T Add(T delta)
    {
        if constexpr (std::is_integral_v<T>) {
            return m_value.fetch_add(delta, std::memory_order_relaxed);
        } else {
            T before = Get();
            Set(before + delta);
            return before;
        }
    }

    std::atomic<T> m_value;
};
