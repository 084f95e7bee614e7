#include "SCA_PdfLibs.h"

#include <dlfcn.h>

#include <iterator>

namespace {

// The sonames the functions are looked up in, in this order.
constexpr const char* kLibraries[] = {"libcairo.so.2", "libpango-1.0.so.0", "libpangocairo-1.0.so.0",
                                      "libfontconfig.so.1", "libgobject-2.0.so.0"};

class Loader {
public:
    Loader()
    {
        for (std::size_t i = 0; i < std::size(kLibraries); ++i) {
            m_handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
            if (!m_handles[i])
                return;
        }
        bool all = true;
#define SCA_PDF_BIND(name) all = Bind(#name, &m_libs.name) && all;
        SCA_PDF_FUNCTIONS(SCA_PDF_BIND)
#undef SCA_PDF_BIND
        m_loaded = all;
        // Never unloaded: GObject's types cannot be unregistered.
    }

    const SCA_PdfLibs* Get() const { return m_loaded ? &m_libs : nullptr; }

private:
    template <class F>
    bool Bind(const char* name, F* function)
    {
        for (void* handle : m_handles)
            if (void* symbol = dlsym(handle, name)) {
                *function = reinterpret_cast<F>(symbol);
                return true;
            }
        return false;
    }

    void* m_handles[std::size(kLibraries)] = {};
    SCA_PdfLibs m_libs;
    bool m_loaded = false;
};

} // namespace

const SCA_PdfLibs* SCA_LoadPdfLibs()
{
    static const Loader loader;
    return loader.Get();
}
