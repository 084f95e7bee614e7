// What a web client sends, as the web server decodes it: the query of the
// URL, a url-encoded or multipart form (with the boundary of its content
// type) and the Cookie header. The first byte picks the decoder; the rest
// is the input, split at the first line feed where a decoder takes two.
#include "FuzzSupport.h"
#include "SCA_HttpDecode.h"
#include "SCA_HttpRequest.h"
#include <cstring>

#include <string_view>

namespace {

void CheckFields(SCA_ConfigObj* obj, std::size_t inputSize)
{
    // Every field came from the input: no more fields, and no longer
    // values, than it could hold.
    if (obj->GetFieldCount() > SCA_HTTP_FIELD_COUNT)
        std::abort();
    SCA_Field* field = nullptr;
    for (SCA_ULONG i = 0; obj->GetFieldByIndex(i, &field); ++i)
        if (std::strlen(field->GetName()) > inputSize ||
            (field->GetValue() && std::strlen(field->GetValue()) > inputSize))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view first = input.substr(0, input.find('\n'));
    std::string_view second = first.size() < input.size() ? input.substr(first.size() + 1) : std::string_view();
    switch (data[0] % 4) {
    case 0: {
        SCA_ConfigObj params("UrlParams");
        SCA_HttpDecodeQuery(input, &params);
        CheckFields(&params, input.size());
        break;
    }
    case 1: {
        SCA_ConfigObj form("PostData");
        SCA_HttpDecodeForm(input, &form);
        CheckFields(&form, input.size());
        break;
    }
    case 2: {
        // The content type, then the body.
        std::string boundary;
        if (!SCA_HttpMultipartBoundary(first, &boundary))
            break;
        if (boundary.empty() || boundary.size() > 70)
            std::abort();
        SCA_HttpRequest request;
        SCA_HttpDecodeMultipart(second, boundary, &request);
        CheckFields(request.GetPostData(), second.size());
        std::size_t bytes = 0;
        for (SCA_ULONG i = 0; i < request.GetPartCount(); ++i)
            bytes += request.GetPart(i)->GetDataLength();
        if (bytes > second.size() || request.GetPartCount() > SCA_HTTP_FIELD_COUNT)
            std::abort();
        break;
    }
    default: {
        // The cookie name, then the header.
        std::string value;
        int found = SCA_HttpFindCookie(second, first, &value);
        if (found < -1 || found > 1 || (found == 1 && value.size() > second.size()))
            std::abort();
        break;
    }
    }
    return 0;
}
