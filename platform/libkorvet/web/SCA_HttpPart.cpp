/*
 * Stores a part's header texts, cut to a limit, and its bytes, which are either held in m_data or
 * viewed in a buffer owned elsewhere. The getters prefer the view whenever one is set, so each
 * method that changes the bytes must drop or replace it.
 */
#include "SCA_HttpPart.h"

#include <algorithm>
#include <cstring>

void SCA_HttpSetText(std::string* field, const char* text, SCA_ULONG limit)
{
    if (!text) {
        field->clear();
        return;
    }
    // Looking one byte past the limit tells a text that just fits from one that is too long. With
    // a limit of 260 and a two-byte character at offsets 259 and 260, the cut moves back to 259.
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

void SCA_HttpPart::SetContentType(const char* text)
{
    SCA_HttpSetText(&m_contentType, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpPart::SetContentDisposition(const char* text)
{
    SCA_HttpSetText(&m_contentDisposition, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpPart::SetContentName(const char* text)
{
    SCA_HttpSetText(&m_contentName, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpPart::SetContentFileName(const char* text)
{
    SCA_HttpSetText(&m_contentFileName, text, SCA_HTTP_TEXT_SIZE);
}

void SCA_HttpPart::SetDataLength(SCA_ULONG length)
{
    if (m_view) {
        // Viewed bytes are read-only, so they are copied before resizing, and before the view that
        // GetData reads from is released. Only bytes that will remain are copied.
        m_data.assign(GetData(), std::min<std::size_t>(m_length, length));
        m_view.reset();
    }
    m_data.resize(length);
}

void SCA_HttpPart::SetData(const char* bytes, SCA_ULONG length)
{
    m_view.reset();
    m_data.assign(bytes, length);
}

void SCA_HttpPart::SetDataView(std::shared_ptr<const std::string> body, std::size_t offset, std::size_t length)
{
    // Testing offset first keeps the subtraction from wrapping, and subtracting avoids an overflow
    // in offset + length. For a body of 100 bytes, offset 90 and length 20 fail, as 20 > 10, and
    // the part becomes empty.
    if (!body || offset > body->size() || length > body->size() - offset) {
        SetData("", 0);
        return;
    }
    // Taken before body is moved from, since it would be null afterwards.
    const char* at = body->data() + offset;
    // This shared_ptr points into the string but shares ownership of the whole of it.
    SetDataView(std::shared_ptr<const char>(std::move(body), at), length);
}

void SCA_HttpPart::SetDataView(std::shared_ptr<const char> bytes, std::size_t length)
{
    if (!bytes) {
        SetData("", 0);
        return;
    }
    // Swapping with an empty string frees the old buffer, where clear() could keep its capacity.
    std::string().swap(m_data);
    m_view = std::move(bytes);
    m_length = length;
}
