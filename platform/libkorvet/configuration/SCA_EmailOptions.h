// Options of one kind of e-mail (a notification, or a command's report
// mail): subject, format and content flags, and what the sender supports.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;
class SCA_ConfigSink;

// Content flag: the report goes as an attached file even where it could be
// the mail's own text.
constexpr SCA_ULONG SCA_EMAIL_ATTACH_REPORT = 0x40;

class SCA_EmailOptions : public SCA_Object {
public:
    SCA_EmailOptions() { m_status = 1; }
    // Options of a sender: its default format and the formats (bit n for
    // format code n) and content flags it supports.
    SCA_EmailOptions(SCA_ULONG format, SCA_ULONG supportedFormats, SCA_ULONG supportedFlags)
        : m_format(format), m_supportedFlags(supportedFlags), m_supportedFormats(supportedFormats)
    {
        m_status = 1;
    }

    const char* GetSubject() const { return m_subject; }
    void SetSubject(const char* text);
    SCA_ULONG GetFormat() const { return m_format; }
    void SetFormat(SCA_ULONG v) { m_format = v; }
    SCA_ULONG GetFlags() const { return m_flags; }
    void SetFlags(SCA_ULONG v) { m_flags = v; }
    SCA_ULONG GetSupportedFlags() const { return m_supportedFlags; }
    void SetSupportedFlags(SCA_ULONG v) { m_supportedFlags = v; }
    SCA_ULONG GetSupportedFormats() const { return m_supportedFormats; }
    void SetSupportedFormats(SCA_ULONG v) { m_supportedFormats = v; }

    // Bit (format AND 31) of SupportedFormats; nonzero when supported.
    SCA_ULONG IsFormatSupported(SCA_ULONG format) const { return m_supportedFormats & (1u << (format & 31)); }

    // Into / from the child object of that name under parent.
    int Serialize(SCA_ConfigObj* parent, const char* name);
    int Write(SCA_ConfigSink& sink, const char* name);
    int Deserialize(SCA_ConfigObj* parent, const char* name);
    // The fields themselves, in obj.
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_EmailOptions* other);

    template <class B>
    void Bind(B& b)
    {
        b.Text("Subject", m_subject);
        b.U32("Format", m_format);
        b.U32("Flags", m_flags);
        b.U32("SupportedFlags", m_supportedFlags);
        b.U32("SupportedFormats", m_supportedFormats);
    }

private:
    char m_subject[SCA_NAME_SIZE] = {};
    SCA_ULONG m_format = 0;
    SCA_ULONG m_flags = 0;
    SCA_ULONG m_supportedFlags = 0;
    SCA_ULONG m_supportedFormats = 0;
};
