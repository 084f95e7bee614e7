/*
 * Turns the raw text of a request into named fields, parts and cookie values. The query and form
 * decoders split on '&' and share one percent-decoder; the multipart side first takes the boundary
 * from the content type, then walks the body from delimiter to delimiter, using the same parameter
 * splitter for the boundary and the part headers. The three public multipart overloads differ in
 * who owns the body, which decides whether file parts share it or are given plain bytes. Results
 * go straight into the caller's object, so a refusal midway leaves the fields or parts added
 * before it.
 */
#include "SCA_HttpDecode.h"

#include "SCA_ConfigObj.h"
#include "SCA_HttpRequest.h"
#include "SCA_PageAllocator.h"

#include <cstring>
#include <memory>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns a narrower view of the same characters, valid as long as the input's are. Line ends are
// not stripped.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Folds the ASCII letters alone, so the result does not depend on the locale; other bytes must
// match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Splits "type; a=b; c=\"d\"" parameters; calls f(name, value) for each.
// false for an unterminated quoted string.
template <class F>
bool ForEachParam(std::string_view header, F f)
{
    std::size_t semi = header.find(';');
    if (semi == std::string_view::npos)
        return true;
    std::string_view rest = header.substr(semi + 1);
    while (!rest.empty()) {
        rest = Trim(rest);
        std::size_t eq = rest.find('=');
        std::size_t sc = rest.find(';');
        // A semicolon before the next '=' means that the current parameter has no value: in "x;
        // name=a" the 'x' is skipped and "name=a" is read in the next round.
        if (eq == std::string_view::npos || (sc != std::string_view::npos && sc < eq)) {
            // A parameter without a value ("form-data; x").
            if (sc == std::string_view::npos)
                return true;
            rest.remove_prefix(sc + 1);
            continue;
        }
        std::string_view name = Trim(rest.substr(0, eq));
        rest.remove_prefix(eq + 1);
        rest = Trim(rest);
        std::string value;
        // Inside quotes a ';' belongs to the value and a backslash takes the next character
        // literally, so "a\"b;c" yields a"b;c. This is why the end is found by walking the
        // characters and not by searching for ';'.
        if (!rest.empty() && rest.front() == '"') {
            std::size_t i = 1;
            bool closed = false;
            for (; i < rest.size(); ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size()) {
                    value += rest[++i];
                } else if (rest[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value += rest[i];
                }
            }
            if (!closed)
                return false;
            rest.remove_prefix(i);
            // Whatever stands between the closing quote and the next ';' is dropped.
            std::size_t next = rest.find(';');
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        } else {
            std::size_t next = rest.find(';');
            value = std::string(Trim(rest.substr(0, next)));
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        }
        f(name, value);
    }
    return true;
}

bool HasZero(std::string_view s)
{
    return s.find('\0') != std::string_view::npos;
}

// A template so that form values can be decoded into a string with another allocator. Output is
// written as the input is read, so after a 0 it holds the text before the fault. With plusIsSpace,
// "a%2Bb+c" becomes "a+b c": a decoded plus is not looked at again.
template <class Text>
int PercentDecode(std::string_view in, Text* out, bool plusIsSpace)
{
    out->clear();
    out->reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must lie inside the input: "%41" at index 0 passes (2 < 3), "%4" does
            // not (2 >= 2).
            if (i + 2 >= in.size())
                return 0;
            int hi = HexValue(in[i + 1]);
            int lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return 0;
            char d = static_cast<char>(hi * 16 + lo);
            // The decoders here pass names and values on as C strings, where a zero byte would
            // silently cut the text; a raw zero is refused below for the same reason.
            if (d == 0)
                return 0;
            *out += d;
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            *out += ' ';
        } else if (c == 0) {
            return 0;
        } else {
            *out += c;
        }
    }
    return 1;
}

} // namespace

int SCA_HttpPercentDecode(std::string_view in, std::string* out, bool plusIsSpace)
{
    return PercentDecode(in, out, plusIsSpace);
}

SCA_ULONG SCA_HttpDecodeQuery(std::string_view query, SCA_ConfigObj* out)
{
    SCA_ULONG added = 0;
    // The limit counts fields added, not pairs seen, so skipped pairs do not use it up.
    while (!query.empty() && added < SCA_HTTP_FIELD_COUNT) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view rawName = pair.substr(0, eq);
        std::string_view rawValue = pair.substr(eq + 1);
        // The value ends at a second '=': "a=b=c" gives "b" here, while SCA_HttpDecodeForm keeps
        // "b=c".
        rawValue = rawValue.substr(0, rawValue.find('='));
        std::string name, value;
        if (rawName.empty() || rawValue.empty() || !SCA_HttpPercentDecode(rawName, &name, true) ||
            !SCA_HttpPercentDecode(rawValue, &value, true))
            continue;
        if (out->AddField(name.c_str(), value.c_str(), 0))
            ++added;
    }
    return added;
}

int SCA_HttpDecodeForm(std::string_view body, SCA_ConfigObj* out)
{
    SCA_ULONG count = 0;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty())
            continue;
        // Empty pairs are passed over before the count, so "a=1&&b=2" counts as two fields. Unlike
        // in a query, one field too many refuses the whole form.
        if (++count > SCA_HTTP_FIELD_COUNT)
            return 0;
        std::size_t eq = pair.find('=');
        // Without '=' the whole pair is the name, since substr with npos runs to the end, and the
        // value is empty.
        std::string_view rawName = pair.substr(0, eq);
        std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        // A large value passes through the page pool, as the body it comes
        // from does, not through the heap of the connection's thread.
        std::string name;
        std::basic_string<char, std::char_traits<char>, SCA_PageAllocator<char>> value;
        if (!SCA_HttpPercentDecode(rawName, &name, true) || !PercentDecode(rawValue, &value, true) || name.empty())
            return 0;
        if (!out->AddField(name.c_str(), value.c_str(), 0))
            return 0;
    }
    return 1;
}

int SCA_HttpMultipartBoundary(std::string_view contentType, std::string* boundary)
{
    std::string_view type = Trim(contentType.substr(0, contentType.find(';')));
    if (!EqualNoCase(type, "multipart/form-data"))
        return 0;
    std::string found;
    int count = 0;
    if (!ForEachParam(contentType, [&](std::string_view name, const std::string& value) {
            if (EqualNoCase(name, "boundary")) {
                found = value;
                ++count;
            }
        }))
        return 0;
    // A boundary given twice is refused, as the body could then be split in two ways.
    if (count != 1 || found.empty() || found.size() > 70 || HasZero(found))
        return 0;
    *boundary = found;
    return 1;
}

namespace {

// Does the work of the public overloads. At the top of each round pos stands just behind a
// delimiter, and what follows decides: "--" ends the body, a line end starts a part, anything else
// is refused. A null owner means that the body's lifetime is unknown, so no part may be given a
// view into it.
int DecodeMultipart(std::string_view body, const std::shared_ptr<const char>& owner, std::string_view boundary,
                    SCA_HttpRequest* request)
{
    if (boundary.empty())
        return 0;
    const std::string delimiter = "--" + std::string(boundary);
    // Later delimiters are searched for with their leading line end. For the boundary "X" the
    // delimiter is "--X" (3 bytes) and inner has 5, so a "--X" in the middle of a data line does
    // not end the part.
    const std::string inner = "\r\n" + delimiter;
    // The first delimiter: at the start, or after a preamble line.
    std::size_t pos;
    if (body.substr(0, delimiter.size()) == delimiter) {
        pos = delimiter.size();
    } else {
        std::size_t at = body.find(inner);
        if (at == std::string_view::npos)
            return 0;
        pos = at + inner.size();
    }
    SCA_ULONG parts = 0;
    for (;;) {
        std::string_view rest = body.substr(pos);
        if (rest.substr(0, 2) == "--")
            return 1; // the closing delimiter; an epilogue is ignored
        if (rest.substr(0, 2) != "\r\n")
            return 0;
        pos += 2;
        if (++parts > SCA_HTTP_FIELD_COUNT)
            return 0;
        // The search starts behind the delimiter's line end, and the size limit applies to the
        // header lines without the blank line that closes them.
        std::size_t headEnd = body.find("\r\n\r\n", pos);
        // A part without headers has no name and is refused below.
        if (headEnd == std::string_view::npos || headEnd - pos > SCA_HTTP_PART_HEADER_MAX)
            return 0;
        std::string_view head = body.substr(pos, headEnd - pos);
        std::size_t dataStart = headEnd + 4;
        // The line end before a delimiter is part of the delimiter: in "hi\r\n--X" the data is the
        // two bytes "hi". A part with no delimiter after it means a cut body.
        std::size_t dataEnd = body.find(inner, dataStart);
        if (dataEnd == std::string_view::npos)
            return 0;
        std::string_view data = body.substr(dataStart, dataEnd - dataStart);
        pos = dataEnd + inner.size();

        std::string name, fileName, contentType, disposition;
        int names = 0, fileNames = 0, dispositions = 0, types = 0;
        bool ok = true;
        while (!head.empty()) {
            std::size_t eol = head.find("\r\n");
            std::string_view line = head.substr(0, eol);
            head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                return 0;
            std::string_view field = Trim(line.substr(0, colon));
            std::string_view value = Trim(line.substr(colon + 1));
            if (EqualNoCase(field, "Content-Disposition")) {
                ++dispositions;
                disposition = std::string(value);
                if (!EqualNoCase(Trim(value.substr(0, value.find(';'))), "form-data"))
                    return 0;
                // Parameters are counted as well as stored, so the check after the loop can tell a
                // missing name from an empty one and notice repeats.
                ok = ForEachParam(value, [&](std::string_view p, const std::string& v) {
                    if (EqualNoCase(p, "name")) {
                        name = v;
                        ++names;
                    } else if (EqualNoCase(p, "filename")) {
                        fileName = v;
                        ++fileNames;
                    }
                });
            } else if (EqualNoCase(field, "Content-Type")) {
                ++types;
                contentType = std::string(value);
            }
            if (!ok)
                return 0;
        }
        // A name or file name given twice could be read two ways.
        if (dispositions != 1 || names != 1 || fileNames > 1 || types > 1 || name.empty() || HasZero(name) ||
            HasZero(fileName))
            return 0;
        auto part = std::make_unique<SCA_HttpPart>();
        if (owner && fileNames)
            part->SetDataView(std::shared_ptr<const char>(owner, data.data()), data.size());
        else
            part->SetData(data.data(), static_cast<SCA_ULONG>(data.size()));
        part->SetContentName(name.c_str());
        part->SetContentFileName(fileName.c_str());
        part->SetContentType(contentType.c_str());
        part->SetContentDisposition(disposition.c_str());
        // The presence of a filename parameter makes a part a file, not its content: filename=""
        // still counts as one and stays out of the post data.
        part->SetIsFile(fileNames ? 1 : 0);
        if (!fileNames) {
            // The field is added as a C string, which would end at the first zero byte. File parts
            // may hold zeros because they skip this step.
            if (HasZero(data))
                return 0;
            std::string text(data);
            if (!request->GetPostData()->AddField(name.c_str(), text.c_str(), 0))
                return 0;
        }
        // Until here the unique_ptr frees the part on an early return; release gives up that
        // ownership as the request takes the pointer.
        request->AddPart(part.release());
    }
}

} // namespace

int SCA_HttpDecodeMultipart(std::string_view body, std::string_view boundary, SCA_HttpRequest* request)
{
    return DecodeMultipart(body, nullptr, boundary, request);
}

int SCA_HttpDecodeMultipart(const std::shared_ptr<const std::string>& body, std::string_view boundary,
                            SCA_HttpRequest* request)
{
    if (!body)
        return 0;
    // Shares ownership of the string object while pointing at its characters, so the string must
    // not be changed while parts view it.
    return DecodeMultipart(*body, std::shared_ptr<const char>(body, body->data()), boundary, request);
}

int SCA_HttpDecodeMultipart(const std::shared_ptr<const char>& bytes, std::size_t size, std::string_view boundary,
                            SCA_HttpRequest* request)
{
    if (!bytes)
        return 0;
    return DecodeMultipart(std::string_view(bytes.get(), size), bytes, boundary, request);
}

int SCA_HttpFindCookie(std::string_view header, std::string_view name, std::string* value)
{
    int found = 0;
    // The scan goes on after a match in order to notice a second one. Names are compared with
    // case.
    while (!header.empty()) {
        std::size_t semi = header.find(';');
        std::string_view pair = Trim(header.substr(0, semi));
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (Trim(pair.substr(0, eq)) != name)
            continue;
        // At this point value, if given, already holds the first cookie's text, so callers must go
        // by the result.
        if (found)
            return -1;
        found = 1;
        std::string_view v = Trim(pair.substr(eq + 1));
        // The length test keeps a lone quote character from being taken as both the opening and
        // the closing one.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        if (value)
            *value = std::string(v);
    }
    return found;
}
