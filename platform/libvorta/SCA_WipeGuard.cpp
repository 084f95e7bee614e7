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
    OPENSSL_cleanse(c->data(), c->size());
    c->clear();
}

} // namespace

SCA_WipeGuard::~SCA_WipeGuard()
{
    if (m_bytes && m_length)
        OPENSSL_cleanse(m_bytes, m_length);
    if (m_text)
        WipeContainer(m_text);
    if (m_vector)
        WipeContainer(m_vector);
}
