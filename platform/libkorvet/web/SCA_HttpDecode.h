// Decoders of the parts of an HTTP request that come from outside: the
// query, url-encoded and multipart forms, the multipart boundary and the
// Cookie header. Each is bounded in fields and bytes by its input and
// refuses what it cannot read whole; none keeps a pointer into its input.
#pragma once

#include "SCA_Types.h"

#include <memory>
#include <string>
#include <string_view>

class SCA_ConfigObj;
class SCA_HttpRequest;

// Most fields one query or form may carry, and most parts of a multipart
// body; more refuse the form (a query's further pairs are dropped).
constexpr SCA_ULONG SCA_HTTP_FIELD_COUNT = 1000;
// Largest header block of one part of a multipart body.
constexpr SCA_ULONG SCA_HTTP_PART_HEADER_MAX = 8192;

// Percent-decoding; '+' becomes a blank when plusIsSpace. 0 for a '%' not
// followed by two hex digits or for an encoded zero byte.
int SCA_HttpPercentDecode(std::string_view in, std::string* out, bool plusIsSpace);

// The query of a URL (the text after '?'): '&'-separated pairs; a pair's name
// is the text before its first '=', its value the text after it up to the
// next '=' or the end; both percent-decoded. A pair whose name or value is
// empty, or that does not decode, is left out. Fields are added to out in
// order. The number of fields added.
SCA_ULONG SCA_HttpDecodeQuery(std::string_view query, SCA_ConfigObj* out);

// An application/x-www-form-urlencoded body into out, in order, repeated
// names kept. 1, or 0 (out may hold the fields before the fault) for a pair
// that does not decode, an empty name or more than SCA_HTTP_FIELD_COUNT
// fields.
int SCA_HttpDecodeForm(std::string_view body, SCA_ConfigObj* out);

// The boundary parameter of a multipart/form-data content type. 1, or 0
// when the type is not multipart/form-data or the boundary is missing or
// not 1 to 70 characters.
int SCA_HttpMultipartBoundary(std::string_view contentType, std::string* boundary);

// A multipart/form-data body: every part goes to the request's part list;
// a part without a file name is also added to its post data. 1, or 0 for a
// body that is cut or malformed, a part without a name, a part header block
// over SCA_HTTP_PART_HEADER_MAX, a text part holding a zero byte or more than
// SCA_HTTP_FIELD_COUNT parts.
int SCA_HttpDecodeMultipart(std::string_view body, std::string_view boundary, SCA_HttpRequest* request);
// The same over a body the parts may share: file parts view their bytes in
// it instead of copying them.
int SCA_HttpDecodeMultipart(const std::shared_ptr<const std::string>& body, std::string_view boundary,
                            SCA_HttpRequest* request);
// The same over size bytes that bytes' owner keeps (a mapped upload file).
int SCA_HttpDecodeMultipart(const std::shared_ptr<const char>& bytes, std::size_t size, std::string_view boundary,
                            SCA_HttpRequest* request);

// One cookie of a Cookie header ("a=1; b=2"; a value may be quoted): 1 with
// its value, 0 when absent, -1 when the name comes more than once.
int SCA_HttpFindCookie(std::string_view header, std::string_view name, std::string* value);
