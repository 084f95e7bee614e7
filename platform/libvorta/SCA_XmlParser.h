// XML parser: reads a document into an SCA_XmlFile, its elements with their
// names and property names in upper case (ASCII letters), their values as
// the element's own character data (text and CDATA directly inside it).
//
// Documents come from outside (profiles written by hand or by other hosts),
// so the input is bounded: a file of at most SCA_XML_MAX_FILE_SIZE bytes,
// element nesting of at most SCA_XML_MAX_DEPTH levels; only regular files are
// read. No DTD or external entity is ever loaded or expanded.
//
// Switches: AllowDuplicateElements 0 refuses a document in which one element
// has two child elements of the same name. EnableBlindDQ is kept for the
// callers that set it; bare double quotes in text and in single-quoted
// property values are well-formed XML and always accepted.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_XmlFile;

constexpr SCA_ULONG SCA_XML_MAX_FILE_SIZE = 16u * 1024u * 1024u;
constexpr SCA_ULONG SCA_XML_MAX_DEPTH = 64;

// Error codes of LoadXmlFile / LoadXmlText.
constexpr SCA_ULONG SCA_XML_ERR_NONE = 0;
constexpr SCA_ULONG SCA_XML_ERR_OPEN = 1; // cannot open or read the file
constexpr SCA_ULONG SCA_XML_ERR_NOT_FILE = 2; // not a regular file
constexpr SCA_ULONG SCA_XML_ERR_TOO_LARGE = 3;
constexpr SCA_ULONG SCA_XML_ERR_SYNTAX = 4; // not well-formed XML
constexpr SCA_ULONG SCA_XML_ERR_TOO_DEEP = 5;
constexpr SCA_ULONG SCA_XML_ERR_DUPLICATE = 6; // repeated element, duplicates not allowed
constexpr SCA_ULONG SCA_XML_ERR_MEMORY = 7;

class SCA_XmlParser : public SCA_Object {
public:
    SCA_XmlParser() { m_status = 1; }
    SCA_XmlParser(int allowDuplicateElements, int enableBlindDQ)
        : m_allowDuplicateElements(allowDuplicateElements), m_enableBlindDQ(enableBlindDQ)
    {
        m_status = 1;
    }

    SCA_RECORD_VALUE(int, AllowDuplicateElements, m_allowDuplicateElements)
    SCA_RECORD_VALUE(int, EnableBlindDQ, m_enableBlindDQ)

    // Parses the file into file (emptied first). 1, or 0 with the reason
    // reported (level 5) and its code in *error; the file is then empty.
    int LoadXmlFile(const char* path, SCA_XmlFile* file, SCA_ULONG* error);
    // The same for a text in memory.
    int LoadXmlText(const char* text, SCA_ULONG length, SCA_XmlFile* file, SCA_ULONG* error);

private:
    int Build(SCA_XmlFile* file, const char* source, SCA_ULONG* error);

    int m_allowDuplicateElements = 0;
    int m_enableBlindDQ = 0;
};
