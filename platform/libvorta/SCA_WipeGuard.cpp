#include "SCA_WipeGuard.h"

#include <openssl/crypto.h>

namespace {

// Growing to the capacity never reallocates; it makes the whole buffer the
// container's own to overwrite.
template <class Container>
void WipeContainer(Container* c)
{
    if (c->capacity() == 0)
        return;
    c->resize(c->capacity());
    SCA_Wipe(c->data(), c->size());
    c->clear();
}

} // namespace

void SCA_Wipe(void* bytes, std::size_t length)
{
    if (bytes && length)
        OPENSSL_cleanse(bytes, length);
}

void SCA_Wipe(std::string& text)
{
    WipeContainer(&text);
}

void SCA_Wipe(std::vector<unsigned char>& bytes)
{
    WipeContainer(&bytes);
}

SCA_WipeGuard::~SCA_WipeGuard()
{
    SCA_Wipe(m_bytes, m_length);
    if (m_text)
        SCA_Wipe(*m_text);
    if (m_vector)
        SCA_Wipe(*m_vector);
}
