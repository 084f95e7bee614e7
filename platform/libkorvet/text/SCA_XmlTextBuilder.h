// Receiver of XML text written line by line with an indentation level.
// The profile writer implements AddLine; writers of elements call
// AddString with a printf format. Values must be escaped by the caller
// (see SCA_XmlTextBuilder::Escape).
#pragma once

#include "SCA_Object.h"

#include <string>

class SCA_XmlTextBuilder : public SCA_Object {
public:
    // Adds one line at an indentation level; 1 on success.
    virtual int AddLine(SCA_ULONG level, const char* text) = 0;

    int AddString(SCA_ULONG level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The text as XML character data or property value: &, <, >, ' and "
    // as entities, line ends and tabs as character references, characters
    // XML cannot hold and ill-formed UTF-8 as U+FFFD (SCA_AppendXmlString).
    static std::string Escape(const char* text);
};

// A builder that keeps the lines in memory, indented by two blanks a level.
class SCA_XmlTextBuffer : public SCA_XmlTextBuilder {
public:
    int AddLine(SCA_ULONG level, const char* text) override;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};
