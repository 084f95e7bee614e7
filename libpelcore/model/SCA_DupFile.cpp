/*
 * Keeps a file record's name either as its own heap copy or as a borrowed pool pointer, with
 * m_nameInPool telling FreeName which of the two it may free.
 */
#include "SCA_DupFile.h"

#include "SCA_Report.h"

#include <cstdlib>
#include <cstring>

SCA_DupFile::SCA_DupFile()
{
    m_item.element = this;
    m_status = 1;
}

SCA_DupFile::~SCA_DupFile()
{
    FreeName();
}

void SCA_DupFile::FreeName()
{
    if (m_name && !m_item.m_nameInPool)
        std::free(m_name);
    m_name = nullptr;
    m_item.m_nameInPool = 0;
}

int SCA_DupFile::SetName(const char* name)
{
    // Setting a record's own name again has to stop here, since FreeName would free the text
    // before it was copied.
    if (name && name == m_name)
        return 1;
    FreeName();
    if (!name || !*name)
        return 1;
    std::size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (!copy) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc %ld bytes of memory", static_cast<long>(length));
        return 0;
    }
    std::memcpy(copy, name, length);
    m_name = copy;
    return 1;
}

void SCA_DupFile::SetPooledName(const char* name)
{
    FreeName();
    if (name && *name) {
        m_name = const_cast<char*>(name);
        m_item.m_nameInPool = 1;
    }
}
