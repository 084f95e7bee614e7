/*
 * Allocates the block and frees it again. Status becomes 1 only at the end of construction; a
 * length of 0 succeeds with no block and capacity 0.
 */
#include "SCA_CopyBuffer.h"

#include "SCA_KorvetText.h"

#include <cstdlib>

SCA_CopyBuffer::SCA_CopyBuffer(SCA_ULONG bufferLength)
{
    m_destFileName[0] = 0;
    if (bufferLength) {
        m_data = static_cast<unsigned char*>(std::malloc(bufferLength));
        if (!m_data)
            return;
    }
    m_capacity = bufferLength;
    m_bufferLength = bufferLength;
    m_status = 1;
}

SCA_CopyBuffer::~SCA_CopyBuffer()
{
    std::free(m_data);
}

void SCA_CopyBuffer::SetDestFileName(const char* text)
{
    sca_set_record_text(m_destFileName, sizeof(m_destFileName), text);
}
