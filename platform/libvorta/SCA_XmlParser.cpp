/*
 * Loads XML from a file or from memory: pugixml parses the bytes into the document held by the
 * SCA_XmlFile, and Build then walks that node tree to make the matching SCA_XmlElement tree. Both
 * loaders empty the target first and check the size before parsing. Builder makes one element per
 * call and recurses for its children, keeping the code of a failure until Build reports it. A
 * failed parse or build clears the target again, so no partial tree is left in it.
 */
#include "SCA_XmlParser.h"

#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_XmlFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void SetError(SCA_ULONG* error, SCA_ULONG code)
{
    if (error)
        *error = code;
}

// Only a to z change, whatever the locale; the bytes of other UTF-8 characters pass through as
// they are.
std::string UpperAscii(const char* text)
{
    std::string out(text ? text : "");
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The element's own character data: its text and CDATA children, joined.
std::string OwnText(const pugi::xml_node& node)
{
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return text;
}

// Lives for one Build call. Make only answers null on failure, so code and detail carry the reason
// up through the unwinding recursion.
struct Builder {
    int allowDuplicates = 0;
    SCA_ULONG code = SCA_XML_ERR_NONE;
    std::string detail;

    // Makes the element of node and, below it, its children; null on failure
    // (code and detail tell why).
    SCA_XmlElement* Make(const pugi::xml_node& node, SCA_ULONG depth)
    {
        // Build starts at depth 1, so with a limit of 64 an element on level 64 is made and one on
        // level 65 is refused. This bounds the recursion here and that of the element destructor.
        if (depth > SCA_XML_MAX_DEPTH) {
            code = SCA_XML_ERR_TOO_DEEP;
            detail = "elements nested too deep";
            return nullptr;
        }
        std::unique_ptr<SCA_XmlElement> e(new (std::nothrow) SCA_XmlElement);
        if (!e) {
            code = SCA_XML_ERR_MEMORY;
            return nullptr;
        }
        std::string name = UpperAscii(node.name());
        std::string value = OwnText(node);
        // An element without character data gives an empty string, which SetValue keeps as null
        // and still answers with 1; a 0 here means memory ran out.
        if (!e->SetName(name.c_str()) || !e->SetValue(value.c_str())) {
            code = SCA_XML_ERR_MEMORY;
            return nullptr;
        }
        e->SetNode(node);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            std::string property = UpperAscii(a.name());
            if (!e->GetProperties()->AddField(property.c_str(), a.value())) {
                code = SCA_XML_ERR_MEMORY;
                return nullptr;
            }
        }
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            // Text and CDATA children were already joined by OwnText.
            if (c.type() != pugi::node_element)
                continue;
            std::unique_ptr<SCA_XmlElement> child(Make(c, depth + 1));
            if (!child)
                return nullptr;
            // Child names are already in upper case here, so <Rule> and <rule> under one parent
            // count as duplicates. The test must precede the add, or the child would find itself.
            if (!allowDuplicates && e->GetListItem(child->GetName())) {
                code = SCA_XML_ERR_DUPLICATE;
                detail = std::string("duplicate element '") + child->GetName() + "'";
                return nullptr;
            }
            if (!e->AddItemToTail(child.get(), child->GetName())) {
                code = SCA_XML_ERR_MEMORY;
                return nullptr;
            }
            // The list owns the child only once the add succeeded; until then the unique_ptr frees
            // it on an early return. Children added before are deleted with e.
            child.release();
        }
        return e.release();
    }
};

} // namespace

int SCA_XmlParser::LoadXmlFile(const char* path, SCA_XmlFile* file, SCA_ULONG* error)
{
    SetError(error, SCA_XML_ERR_NONE);
    if (!file)
        return 0;
    file->Clear();
    if (!path || !*path) {
        SetError(error, SCA_XML_ERR_OPEN);
        return 0;
    }
    // Non-blocking open: a FIFO given as the path must not hang the caller.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: cannot open %s - %s", SCA_ShownName(path).c_str(),
                   std::strerror(err));
        SetError(error, SCA_XML_ERR_OPEN);
        return 0;
    }
    // The open descriptor is examined, not the path, so the file tested is the very one that is
    // read.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: not a regular file - %s", SCA_ShownName(path).c_str());
        SetError(error, SCA_XML_ERR_NOT_FILE);
        return 0;
    }
    // Refuses early, before anything is read; a file of exactly the limit passes.
    if (st.st_size > static_cast<off_t>(SCA_XML_MAX_FILE_SIZE)) {
        close(fd);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: file too large - %s", SCA_ShownName(path).c_str());
        SetError(error, SCA_XML_ERR_TOO_LARGE);
        return 0;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: cannot read %s - %s", SCA_ShownName(path).c_str(),
                       std::strerror(err));
            SetError(error, SCA_XML_ERR_OPEN);
            return 0;
        }
        if (n == 0)
            break;
        // The file may have grown since it was measured.
        if (text.size() + static_cast<std::size_t>(n) > SCA_XML_MAX_FILE_SIZE) {
            close(fd);
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: file too large - %s", SCA_ShownName(path).c_str());
            SetError(error, SCA_XML_ERR_TOO_LARGE);
            return 0;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // load_buffer parses a copy of its own, so text may go out of scope while the nodes live on.
    // The encoding is fixed to UTF-8, with no detection from the bytes.
    pugi::xml_parse_result r =
        file->GetDocument()->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: %s at offset %lld - %s", r.description(),
                   static_cast<long long>(r.offset), SCA_ShownName(path).c_str());
        file->Clear();
        SetError(error, SCA_XML_ERR_SYNTAX);
        return 0;
    }
    return Build(file, path, error);
}

int SCA_XmlParser::LoadXmlText(const char* text, SCA_ULONG length, SCA_XmlFile* file, SCA_ULONG* error)
{
    SetError(error, SCA_XML_ERR_NONE);
    if (!file)
        return 0;
    file->Clear();
    // Null is answered as a syntax error without a report; an empty text goes on to pugixml, which
    // fails it for having no element.
    if (!text) {
        SetError(error, SCA_XML_ERR_SYNTAX);
        return 0;
    }
    if (length > SCA_XML_MAX_FILE_SIZE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlText: text too large");
        SetError(error, SCA_XML_ERR_TOO_LARGE);
        return 0;
    }
    pugi::xml_parse_result r = file->GetDocument()->load_buffer(text, length, pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlText: %s at offset %lld", r.description(),
                   static_cast<long long>(r.offset));
        file->Clear();
        SetError(error, SCA_XML_ERR_SYNTAX);
        return 0;
    }
    return Build(file, "text", error);
}

int SCA_XmlParser::Build(SCA_XmlFile* file, const char* source, SCA_ULONG* error)
{
    Builder builder;
    builder.allowDuplicates = m_allowDuplicateElements;
    for (pugi::xml_node n = file->GetDocument()->first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        SCA_XmlElement* e = builder.Make(n, 1);
        // Two failures meet here. When Make failed, e is null and builder.code is set; when only
        // the add failed, e is still owned here and the code is still NONE, which is then turned
        // into the memory code.
        if (!e || !file->GetElements()->AddItemToTail(e, e->GetName())) {
            delete e;
            if (builder.code == SCA_XML_ERR_NONE)
                builder.code = SCA_XML_ERR_MEMORY;
            if (builder.code == SCA_XML_ERR_MEMORY)
                builder.detail = "out of memory";
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlParser::LoadXmlFile: %s - %s", builder.detail.c_str(), source);
            file->Clear();
            SetError(error, builder.code);
            return 0;
        }
    }
    return 1;
}
