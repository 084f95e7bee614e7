/*
 * Holds the fields of one request, cutting the header texts to fixed limits and owning the parts
 * handed to it. Copying rebuilds the part list object by object, and cookies are looked up in the
 * stored header at each call.
 */
#include "SCA_HttpRequest.h"

#include "SCA_HttpDecode.h"

SCA_HttpRequest::SCA_HttpRequest()
{
    m_status = 1;
}

// Starts from the member defaults and leaves the copying to operator=, which must list every
// member that a copy should carry.
SCA_HttpRequest::SCA_HttpRequest(const SCA_HttpRequest& other) : SCA_Object(other)
{
    *this = other;
}

SCA_HttpRequest& SCA_HttpRequest::operator=(const SCA_HttpRequest& other)
{
    if (this == &other)
        return *this;
    m_status = other.m_status;
    m_method = other.m_method;
    m_contentLength = other.m_contentLength;
    m_url = other.m_url;
    m_userAgent = other.m_userAgent;
    m_host = other.m_host;
    m_referer = other.m_referer;
    m_contentType = other.m_contentType;
    m_partBoundary = other.m_partBoundary;
    m_postData.CopyFrom(const_cast<SCA_ConfigObj*>(&other.m_postData));
    // The old parts go first, or the copies would be added after them. Each part is cloned because
    // a unique_ptr can't be shared; a clone that views its bytes still shares the buffer behind
    // them.
    m_parts.clear();
    for (const auto& p : other.m_parts)
        m_parts.push_back(std::make_unique<SCA_HttpPart>(*p));
    m_cookieHeader = other.m_cookieHeader;
    m_peer = other.m_peer;
    m_secure = other.m_secure;
    return *this;
}

void SCA_HttpRequest::SetUrl(const char* text)
{
    // The URL has its own limit. As in the setters below, a longer text is cut without notice and
    // a null one empties the field.
    SCA_HttpSetText(&m_url, text, SCA_HTTP_URL_MAX);
}
void SCA_HttpRequest::SetUserAgent(const char* text)
{
    SCA_HttpSetText(&m_userAgent, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpRequest::SetHost(const char* text)
{
    SCA_HttpSetText(&m_host, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpRequest::SetReferer(const char* text)
{
    SCA_HttpSetText(&m_referer, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpRequest::SetContentType(const char* text)
{
    SCA_HttpSetText(&m_contentType, text, SCA_HTTP_TEXT_SIZE);
}
void SCA_HttpRequest::SetPartBoundary(const char* text)
{
    SCA_HttpSetText(&m_partBoundary, text, SCA_HTTP_TEXT_SIZE);
}

int SCA_HttpRequest::AddPart(SCA_HttpPart* part)
{
    if (!part)
        return 0;
    // The unique_ptr made here deletes the part along with the request, so the pointer must come
    // from new and be handed over only once.
    m_parts.emplace_back(part);
    return 1;
}

int SCA_HttpRequest::GetCookie(const char* name, std::string* value) const
{
    if (!name)
        return 0;
    // The result is passed on unchanged, including -1, which counts as true in a plain test.
    // Callers must therefore compare with 1.
    return SCA_HttpFindCookie(m_cookieHeader, name, value);
}
