#include "SCA_SearchRuleStore.h"

#include "SCA_ConfigSink.h"

#include "SCA_ConfigObj.h"
#include "SCA_KorvetText.h"
#include "SCA_XmlTextBuilder.h"
#include "SPP_CfgFields.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

int SCA_SearchRuleConfigWriter::Ulong(const char* key, SCA_ULONG& value)
{
    return m_sink.Ulong(key, value);
}

int SCA_SearchRuleConfigWriter::Uint64(const char* key, SCA_UINT64& value)
{
    return m_sink.Uint64(key, value);
}

int SCA_SearchRuleConfigWriter::Text(const char* key, char* buffer, SCA_ULONG)
{
    return m_sink.Text(key, buffer);
}

int SCA_SearchRuleConfigWriter::HeapText(const char* key, char*& text)
{
    return m_sink.Text(key, text ? text : "");
}

int SCA_SearchRuleConfigReader::Ulong(const char* key, SCA_ULONG& value)
{
    if (!m_obj->GetFieldText(key))
        return 1;
    return m_obj->GetField(key, &value) ? 1 : 0;
}

int SCA_SearchRuleConfigReader::Uint64(const char* key, SCA_UINT64& value)
{
    if (!m_obj->GetFieldText(key))
        return 1;
    return m_obj->GetField(key, &value) ? 1 : 0;
}

int SCA_SearchRuleConfigReader::Text(const char* key, char* buffer, SCA_ULONG size)
{
    // A text cut to its room is named to a door that reads a whole file (a
    // restore, an import), as the other readers of the file name theirs.
    const char* text = m_obj->GetFieldText(key);
    if (text)
        SPP_TextsCut::Note(key, sca_set_record_text(buffer, size, text));
    return 1;
}

int SCA_SearchRuleConfigReader::HeapText(const char* key, char*& text)
{
    const char* value = m_obj->GetFieldText(key);
    if (!value)
        return 1;
    std::free(text);
    text = nullptr;
    if (value && *value) {
        text = strdup(value);
        if (!text)
            return 0;
    }
    return 1;
}

int SCA_SearchRuleXmlWriter::Line(const char* key, const char* value)
{
    std::string name(key);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string escaped = SCA_XmlTextBuilder::Escape(value);
    return m_builder->AddString(m_level, "<%s>%s</%s>", name.c_str(), escaped.c_str(), name.c_str());
}

int SCA_SearchRuleXmlWriter::Ulong(const char* key, SCA_ULONG& value)
{
    char text[16];
    std::snprintf(text, sizeof(text), SCA_FMT_UL, value);
    return Line(key, text);
}

int SCA_SearchRuleXmlWriter::Uint64(const char* key, SCA_UINT64& value)
{
    char text[32];
    std::snprintf(text, sizeof(text), SCA_FMT_U64, value);
    return Line(key, text);
}

int SCA_SearchRuleXmlWriter::Text(const char* key, char* buffer, SCA_ULONG)
{
    return Line(key, buffer);
}

int SCA_SearchRuleXmlWriter::HeapText(const char* key, char*& text)
{
    return Line(key, text ? text : "");
}

pugi::xml_node SCA_SearchRuleXmlReader::Child(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && strcasecmp(child.name(), name) == 0)
            return child;
    }
    return pugi::xml_node();
}

int SCA_SearchRuleXmlReader::ParseUlong(const char* text, SCA_ULONG* value)
{
    SCA_UINT64 wide = 0;
    if (!ParseUint64(text, &wide) || wide > 0xFFFFFFFFull)
        return 0;
    *value = static_cast<SCA_ULONG>(wide);
    return 1;
}

int SCA_SearchRuleXmlReader::ParseUint64(const char* text, SCA_UINT64* value)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    if (*text < '0' || *text > '9')
        return 0;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno == ERANGE)
        return 0;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    if (*end)
        return 0;
    *value = static_cast<SCA_UINT64>(v);
    return 1;
}

int SCA_SearchRuleXmlReader::Ulong(const char* key, SCA_ULONG& value)
{
    pugi::xml_node child = Child(m_node, key);
    if (!child)
        return 1;
    return ParseUlong(child.child_value(), &value);
}

int SCA_SearchRuleXmlReader::Uint64(const char* key, SCA_UINT64& value)
{
    pugi::xml_node child = Child(m_node, key);
    if (!child)
        return 1;
    return ParseUint64(child.child_value(), &value);
}

int SCA_SearchRuleXmlReader::Text(const char* key, char* buffer, SCA_ULONG size)
{
    pugi::xml_node child = Child(m_node, key);
    if (child)
        sca_set_record_text(buffer, size, child.child_value());
    return 1;
}

int SCA_SearchRuleXmlReader::HeapText(const char* key, char*& text)
{
    pugi::xml_node child = Child(m_node, key);
    if (!child)
        return 1;
    std::free(text);
    text = nullptr;
    const char* value = child.child_value();
    if (*value) {
        text = strdup(value);
        if (!text)
            return 0;
    }
    return 1;
}
