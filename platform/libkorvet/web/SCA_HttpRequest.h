// A parsed HTTP request as the page handlers see it.
//
// The URL is the path and query exactly as the client sent them (not
// percent-decoded; the core answers 414 before any handler runs when it is
// longer than SCA_HTTP_URL_MAX). Posted forms are decoded into the post data
// object: one text field per form field, in the order sent, a repeated name
// kept as a second field (GetField reads the first, so every reader sees the
// same one). A multipart body adds every part to the part list, and its text
// parts (no file name) also to the post data. Cookies are read from the one
// Cookie header on demand.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_HttpPart.h"

#include <memory>
#include <string>
#include <vector>

// Longest URL the core hands to a handler.
constexpr SCA_ULONG SCA_HTTP_URL_MAX = 260;

// Request methods: GET (and HEAD, answered without the body) and POST. The
// core answers 405 to any other method before a handler runs.
constexpr SCA_ULONG SCA_HTTP_METHOD_GET = 0;
constexpr SCA_ULONG SCA_HTTP_METHOD_POST = 1;

class SCA_HttpRequest : public SCA_Object {
public:
    SCA_HttpRequest();
    // Deep copies: the copy has its own post data and parts.
    SCA_HttpRequest(const SCA_HttpRequest& other);
    SCA_HttpRequest& operator=(const SCA_HttpRequest& other);

    SCA_ULONG GetMethod() const { return m_method; }
    void SetMethod(SCA_ULONG v) { m_method = v; }
    SCA_ULONG GetContentLength() const { return m_contentLength; }
    void SetContentLength(SCA_ULONG v) { m_contentLength = v; }

    // Text setters keep at most SCA_HTTP_TEXT_SIZE bytes (the URL
    // SCA_HTTP_URL_MAX), cut on a character boundary.
    const char* GetUrl() const { return m_url.c_str(); }
    void SetUrl(const char* text);
    const char* GetUserAgent() const { return m_userAgent.c_str(); }
    void SetUserAgent(const char* text);
    const char* GetHost() const { return m_host.c_str(); }
    void SetHost(const char* text);
    const char* GetReferer() const { return m_referer.c_str(); }
    void SetReferer(const char* text);
    const char* GetContentType() const { return m_contentType.c_str(); }
    void SetContentType(const char* text);
    const char* GetPartBoundary() const { return m_partBoundary.c_str(); }
    void SetPartBoundary(const char* text);

    // The posted form fields ("PostData").
    SCA_ConfigObj* GetPostData() { return &m_postData; }
    // The parts of a multipart body, owned by the request.
    SCA_ULONG GetPartCount() const { return static_cast<SCA_ULONG>(m_parts.size()); }
    SCA_HttpPart* GetPart(SCA_ULONG pos) const { return pos < m_parts.size() ? m_parts[pos].get() : nullptr; }
    // Takes the part over. 1.
    int AddPart(SCA_HttpPart* part);

    // The whole Cookie header as received ("" without one).
    const char* GetCookieHeader() const { return m_cookieHeader.c_str(); }
    void SetCookieHeader(std::string text) { m_cookieHeader = std::move(text); }
    // The value of one cookie: 1 found, 0 absent; -1 when the name comes more
    // than once or the header is malformed, which a caller treats as absent
    // and never as the first or the last of them.
    int GetCookie(const char* name, std::string* value) const;

    // The peer's address in text form ("127.0.0.1", "::1").
    const char* GetPeerAddress() const { return m_peer.c_str(); }
    void SetPeerAddress(const char* text) { m_peer = text ? text : ""; }
    // 1 when the request came over TLS (a cookie then carries Secure).
    int IsSecure() const { return m_secure; }
    void SetSecure(int v) { m_secure = v; }

private:
    SCA_ULONG m_method = SCA_HTTP_METHOD_GET;
    SCA_ULONG m_contentLength = 0;
    std::string m_url;
    std::string m_userAgent;
    std::string m_host;
    std::string m_referer;
    std::string m_contentType;
    std::string m_partBoundary;
    SCA_ConfigObj m_postData{"PostData"};
    std::vector<std::unique_ptr<SCA_HttpPart>> m_parts;
    std::string m_cookieHeader;
    std::string m_peer;
    int m_secure = 0;
};
