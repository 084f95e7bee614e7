/*
 * Symbol tests the handle first because glibc's dlsym takes null as a search of the whole process.
 */
#include "SCA_SharedLibrary.h"

#include <dlfcn.h>

SCA_SharedLibrary::SCA_SharedLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
}

void* SCA_SharedLibrary::Symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}
