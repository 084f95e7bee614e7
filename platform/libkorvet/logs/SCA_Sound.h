// A sound played on an event of the given type.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

class SCA_Sound : public SCA_Object {
public:
    SCA_Sound() { m_status = 1; }
    SCA_Sound(SCA_ULONG type, int enabled, const char* fileName, const char* description);

    SCA_ULONG GetType() const { return m_type; }
    // Changes only the sound: a list that already holds it keeps the item id taken from the old
    // type when the sound was added.
    void SetType(SCA_ULONG v) { m_type = v; }
    int GetEnabled() const { return m_enabled; }
    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int v) { m_enabled = v; }
    const char* GetFileName() const { return m_fileName; }
    void SetFileName(const char* text);
    const char* GetDescription() const { return m_description; }
    void SetDescription(const char* text);

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_Sound* other);

    // Passes each field to the binder b together with its key. A member left out here would not
    // reach the binder, and a changed key would no longer match configurations saved under the old
    // one.
    template <class B>
    void Bind(B& b)
    {
        b.U32("Type", m_type);
        b.Int("Enabled", m_enabled);
        b.Text("FileName", m_fileName);
        b.Text("Description", m_description);
    }

private:
    SCA_ULONG m_type = 0;
    int m_enabled = 0;
    char m_fileName[SCA_PATH_SIZE] = {};
    char m_description[SCA_NAME_SIZE] = {};
};
