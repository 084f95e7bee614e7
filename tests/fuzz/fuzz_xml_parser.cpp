// The XML parser that every profile and command import goes through, with
// both of its switches, and a walk over the elements it built.
#include "FuzzSupport.h"
#include "SCA_XmlElement.h"
#include "SCA_XmlFile.h"
#include "SCA_XmlParser.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the switches; the rest is the document.
    SCA_XmlParser parser(data[0] & 1, (data[0] >> 1) & 1);
    SCA_XmlFile file;
    SCA_ULONG error = 0;
    if (!parser.LoadXmlText(reinterpret_cast<const char*>(data + 1), static_cast<SCA_ULONG>(size - 1), &file, &error))
        return 0;
    // Every name, value and property as the importers read them.
    std::vector<SCA_XmlElement*> stack;
    for (auto& item : *file.GetElements())
        stack.push_back(item.element);
    std::size_t bytes = 0;
    while (!stack.empty()) {
        SCA_XmlElement* e = stack.back();
        stack.pop_back();
        bytes += std::strlen(e->GetName() ? e->GetName() : "") + std::strlen(e->GetValue() ? e->GetValue() : "");
        const char* name = e->GetProperty("NAME");
        bytes += name ? std::strlen(name) : 0;
        SCA_XmlElement* child = nullptr;
        e->GetElement("RULES", &child);
        for (auto& item : *e)
            stack.push_back(item.element);
    }
    return bytes == SIZE_MAX ? 1 : 0;
}
