#include "SCA_HttpPart.h"

#include <cstring>

void SCA_HttpSetText(std::string* field, const char* text, SCA_ULONG limit)
{
    if (!text) {
        field->clear();
        return;
    }
    std::size_t n = strnlen(text, limit + 1);
    if (n > limit) {
        n = limit;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    field->assign(text, n);
}

SCA_HttpPart::SCA_HttpPart()
{
    m_status = 1;
}

void SCA_HttpPart::SetContentType(const char* text) { SCA_HttpSetText(&m_contentType, text, SCA_HTTP_TEXT_SIZE); }
void SCA_HttpPart::SetContentDisposition(const char* text)
{
    SCA_HttpSetText(&m_contentDisposition, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpPart::SetContentName(const char* text) { SCA_HttpSetText(&m_contentName, text, SCA_HTTP_TEXT_SIZE); }
void SCA_HttpPart::SetContentFileName(const char* text)
{
    SCA_HttpSetText(&m_contentFileName, text, SCA_HTTP_TEXT_SIZE);
}
