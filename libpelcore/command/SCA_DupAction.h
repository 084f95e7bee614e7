// One file-action rule of a duplicate-search command: which file of a
// duplicate set stays (the original), which files the rule applies to (its
// select rules and select mode) and what happens to the others.
//
// Stored form (Serialize): "ActionId", "OriginalMode", "OriginalLocation",
// "SelectMode", "ActionType", "ActionValue", then the child "SelectRules".
#pragma once

#include "SCA_SearchRuleList.h"

#include <functional>
#include <string>

class SCA_ConfigObj;
class SCA_ConfigSink;
class SCA_XmlElement;
class SCA_XmlExporter;
class SPP_Config;
class SPP_ConfigUser;

// Original modes.
constexpr SCA_ULONG SCA_DUP_ORIGINAL_OLDEST = 0;
constexpr SCA_ULONG SCA_DUP_ORIGINAL_NEWEST = 1;
constexpr SCA_ULONG SCA_DUP_ORIGINAL_LOCATION = 2;

// Action types (the file action codes of duplicate sets).
constexpr SCA_ULONG SCA_DUP_ACTION_SHORTCUT = 1;
constexpr SCA_ULONG SCA_DUP_ACTION_DELETE = 2;
constexpr SCA_ULONG SCA_DUP_ACTION_MOVE = 3;
constexpr SCA_ULONG SCA_DUP_ACTION_COMPRESS = 4;
constexpr SCA_ULONG SCA_DUP_ACTION_COMPRESS_MOVE = 5;
constexpr SCA_ULONG SCA_DUP_ACTION_HARD_LINK = 6;

// Room BuildDescription needs.
constexpr SCA_ULONG SCA_DUP_ACTION_DESCR_SIZE = 600;

class SCA_DupAction : public SCA_Object {
public:
    explicit SCA_DupAction(SPP_ConfigUser* user);
    ~SCA_DupAction() override;

    SCA_DupAction(const SCA_DupAction&) = delete;
    SCA_DupAction& operator=(const SCA_DupAction&) = delete;

    SCA_ULONG GetActionId() const { return m_actionId; }
    void SetActionId(SCA_ULONG v) { m_actionId = v; }
    SCA_ULONG GetOriginalMode() const { return m_originalMode; }
    void SetOriginalMode(SCA_ULONG v) { m_originalMode = v; }
    // "MTIME" (modes 0 and 1), "DIR" (2), "INV".
    const char* GetOriginalModeName() const;
    // "OLDEST", "NEWEST", the original location (mode 2), "INV".
    const char* GetOriginalModeValue() const;
    const char* GetOriginalLocation() const { return m_originalLocation; }
    void SetOriginalLocation(const char* text);
    SCA_SearchRuleList* GetSelectRules() { return &m_selectRules; }
    SCA_ULONG GetSelectMode() const { return m_selectMode; }
    void SetSelectMode(SCA_ULONG v) { m_selectMode = v; }
    SCA_ULONG GetFileInfoFlags() const { return m_fileInfoFlags; }
    void SetFileInfoFlags(SCA_ULONG v) { m_fileInfoFlags = v; }
    SCA_ULONG GetActionType() const { return m_actionType; }
    void SetActionType(SCA_ULONG v) { m_actionType = v; }
    // "SHORTCUT", "DELETE", "MOVE-TO", "HARD-LINK"; "INV" for the others.
    const char* GetActionTypeName() const;
    const char* GetActionValue() const { return m_actionValue; }
    void SetActionValue(const char* text);
    SPP_ConfigUser* GetUserConfig() const { return m_user; }

    // Removes the select rules; the other fields stay. 1.
    int ClearAll();
    virtual int Serialize(SCA_ConfigObj* obj);
    // The stored form's one description, which Serialize builds into obj.
    int Write(SCA_ConfigSink& sink);
    virtual int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_DupAction* other);
    SCA_DupAction* Clone();

    // Prepares the select rules for matching and takes the file information
    // they need.
    int Init(SPP_Config* config, SCA_ConfigObj* settings);

    // The one-line description; buffer of size bytes (600 hold any). Its
    // paths are cut short in their middle.
    int BuildDescription(char* buffer, SCA_ULONG size);
    // The description with its paths whole, for a list read a line each,
    // where two paths cut alike would read as one.
    std::string WholeDescription() const;

    // The <action> element of a command profile, and reading one back.
    int ExportXml(SCA_XmlExporter* exporter);
    int ImportXml(SCA_XmlElement* element);

private:
    // The description, each path written as pathText gives it.
    std::string Describe(const std::function<std::string(const char*)>& pathText) const;

    SPP_ConfigUser* m_user;
    SCA_ULONG m_actionId = 0;
    SCA_ULONG m_originalMode = SCA_DUP_ORIGINAL_OLDEST;
    char m_originalLocation[SCA_PATH_SIZE] = {};
    SCA_SearchRuleList m_selectRules;
    SCA_ULONG m_selectMode = 0;
    SCA_ULONG m_fileInfoFlags = 0;
    SCA_ULONG m_actionType = SCA_DUP_ACTION_SHORTCUT;
    char m_actionValue[SCA_PATH_SIZE] = {};
};
