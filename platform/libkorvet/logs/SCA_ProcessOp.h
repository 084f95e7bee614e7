// One logged operation of a process log: a name, a description and the date
// and time it was logged.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_ProcessOp : public SCA_Object {
public:
    SCA_ProcessOp() { m_status = 1; }
    ~SCA_ProcessOp() override;

    // Replaces the name; a null or empty text leaves none. With mask nonzero
    // every ASCII letter is stored as 'X' (names that must not be shown).
    // 0 when memory is short (reported; no name kept).
    int SetName(const char* text, int mask = 0);
    int SetDescription(const char* text);
    // The texts; empty when there is none.
    const char* GetName() const { return m_name ? m_name : ""; }
    const char* GetDescription() const { return m_description ? m_description : ""; }

    SCA_RECORD_TEXT(Date, m_date)
    SCA_RECORD_TEXT(Time, m_time)

private:
    SCA_ProcessOp(const SCA_ProcessOp&) = delete;
    SCA_ProcessOp& operator=(const SCA_ProcessOp&) = delete;

    char* m_name = nullptr;
    char* m_description = nullptr;
    char m_date[12] = {};
    char m_time[12] = {};
};
