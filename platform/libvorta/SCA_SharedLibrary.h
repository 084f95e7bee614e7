// A shared library opened by its soname on first use and kept for the life of
// the process: the network browsing, mail and PDF code load their libraries
// this way, so that a process that never uses them does not carry them.
#pragma once

class SCA_SharedLibrary {
public:
    // Opens the library (all its symbols bound now, none exported to the
    // libraries loaded later); a missing library leaves the object empty.
    explicit SCA_SharedLibrary(const char* soname);

    // Never closes the library: the libraries keep process-wide state (GObject
    // types, Samba's and curl's global set-up) that cannot be undone.
    ~SCA_SharedLibrary() = default;
    SCA_SharedLibrary(const SCA_SharedLibrary&) = delete;
    SCA_SharedLibrary& operator=(const SCA_SharedLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }

    // Sets *function to the named function of the library; false (and null)
    // when the library is not loaded or has no such function.
    template <class F>
    bool Bind(const char* name, F* function) const
    {
        *function = reinterpret_cast<F>(Symbol(name));
        return *function != nullptr;
    }

private:
    void* Symbol(const char* name) const;

    void* m_handle = nullptr;
};
