// Description of a classification plug-in module.
//
// Stored form: "ModuleName", "ModuleVersion", "ModuleDate", "ModuleTime",
// "ModuleStatus", "ModuleAuthor", "IconName", "FileName", "Protected",
// "Mode" and "ModuleId". The match count belongs to a run and is not stored.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_ConfigObj;

class SCA_ClsModuleInfo : public SCA_Object {
public:
    SCA_ClsModuleInfo() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, MatchCount, m_matchCount)
    SCA_RECORD_TEXT(ModuleName, m_moduleName)
    SCA_RECORD_TEXT(ModuleVersion, m_moduleVersion)
    SCA_RECORD_TEXT(ModuleDate, m_moduleDate)
    SCA_RECORD_TEXT(ModuleTime, m_moduleTime)
    SCA_RECORD_TEXT(ModuleStatus, m_moduleStatus)
    SCA_RECORD_TEXT(ModuleAuthor, m_moduleAuthor)
    SCA_RECORD_TEXT(IconName, m_iconName)
    SCA_RECORD_TEXT(FileName, m_fileName)
    int IsProtected() const { return m_protected; }
    void SetProtected(int flag) { m_protected = flag; }
    SCA_RECORD_VALUE(SCA_ULONG, Mode, m_mode)
    // "MANUAL", "AUTO-EXTENSION" ... "AUTO-TDIR"; "MANUAL" for an unknown mode.
    static const char* GetModeName(SCA_ULONG mode);
    // 1 for the modes whose classes hang under a master group (extension,
    // user, the three hour modes, group and target directory).
    static int IsMasterGroupRequired(SCA_ULONG mode);
    SCA_RECORD_VALUE(SCA_ULONG, ModuleId, m_moduleId)

    int Serialize(SCA_ConfigObj* obj);
    // Fields the object lacks keep their values. 0 for a null object.
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.Text("ModuleName", m_moduleName);
        b.Text("ModuleVersion", m_moduleVersion);
        b.Text("ModuleDate", m_moduleDate);
        b.Text("ModuleTime", m_moduleTime);
        b.Text("ModuleStatus", m_moduleStatus);
        b.Text("ModuleAuthor", m_moduleAuthor);
        b.Text("IconName", m_iconName);
        b.Text("FileName", m_fileName);
        b.Int("Protected", m_protected);
        b.U32("Mode", m_mode);
        b.U32("ModuleId", m_moduleId);
    }

private:
    SCA_ULONG m_matchCount = 0;
    char m_moduleName[SCA_NAME_SIZE] = {};
    char m_moduleVersion[SCA_NAME_SIZE] = {};
    char m_moduleDate[SCA_NAME_SIZE] = {};
    char m_moduleTime[SCA_NAME_SIZE] = {};
    char m_moduleStatus[SCA_NAME_SIZE] = {};
    char m_moduleAuthor[SCA_NAME_SIZE] = {};
    char m_iconName[SCA_NAME_SIZE] = {};
    char m_fileName[SCA_NAME_SIZE] = {};
    int m_protected = 0;
    SCA_ULONG m_mode = 0;
    SCA_ULONG m_moduleId = SCA_NONE;
};
