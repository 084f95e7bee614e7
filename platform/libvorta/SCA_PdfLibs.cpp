/*
 * Opens five shared libraries once per process and fills the table of function pointers from them.
 * The result, success or failure, is fixed by the first call.
 */
#include "SCA_PdfLibs.h"

#include "SCA_SharedLibrary.h"

namespace {

class Loader {
public:
    Loader()
    {
        for (const SCA_SharedLibrary& library : m_libraries)
            if (!library.IsLoaded())
                return;
        bool all = true;
// Bind stands before "&& all", so the remaining functions are still looked up after one was not
// found.
#define SCA_PDF_BIND(name) all = Bind(#name, &m_libs.name) && all;
        SCA_PDF_FUNCTIONS(SCA_PDF_BIND)
#undef SCA_PDF_BIND
        m_loaded = all;
    }

    const SCA_PdfLibs* Get() const
    {
        return m_loaded ? &m_libs : nullptr;
    }

private:
    template <class F>
    bool Bind(const char* name, F* function) const
    {
        for (const SCA_SharedLibrary& library : m_libraries)
            if (library.Bind(name, function))
                return true;
        return false;
    }

    // The libraries the functions are looked up in, in this order; never
    // unloaded: GObject's types cannot be unregistered.
    const SCA_SharedLibrary m_libraries[5] = {
        SCA_SharedLibrary{"libcairo.so.2"}, SCA_SharedLibrary{"libpango-1.0.so.0"},
        SCA_SharedLibrary{"libpangocairo-1.0.so.0"}, SCA_SharedLibrary{"libfontconfig.so.1"},
        SCA_SharedLibrary{"libgobject-2.0.so.0"}};
    SCA_PdfLibs m_libs;
    bool m_loaded = false;
};

} // namespace

const SCA_PdfLibs* SCA_LoadPdfLibs()
{
    // The language runs this initialisation exactly once, even when several threads arrive
    // together; the others wait for it.
    static const Loader loader;
    return loader.Get();
}
