// How one of the user configuration's logs is written: mode, file format
// and how much history is kept.
#pragma once

#include "SCA_Object.h"

class SCA_ConfigObj;

class SCA_LogOptions : public SCA_Object {
public:
    SCA_LogOptions() { m_status = 1; }

    SCA_ULONG GetMode() const { return m_mode; }
    void SetMode(SCA_ULONG v) { m_mode = v; }
    SCA_ULONG GetFormat() const { return m_format; }
    void SetFormat(SCA_ULONG v) { m_format = v; }
    SCA_ULONG GetHistory() const { return m_history; }
    void SetHistory(SCA_ULONG v) { m_history = v; }

    // File extension of a log format: 0 "html", 1 "txt", 2 "csv", 5 "xml",
    // 6 "pdf", any other "txt".
    const char* GetFileExtension(SCA_ULONG format) const;

    // Fields of this object (secretForm is accepted for the common copy).
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_LogOptions* other);

    template <class B>
    void Bind(B& b)
    {
        b.U32("Mode", m_mode);
        b.U32("Format", m_format);
        b.U32("History", m_history);
    }

private:
    SCA_ULONG m_mode = 0;
    SCA_ULONG m_format = 1;
    SCA_ULONG m_history = 30;
};
