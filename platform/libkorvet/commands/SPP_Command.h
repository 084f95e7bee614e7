// Base of every command of the product: id, name, keyboard shortcut, the
// search rules that filter its files and the directories it leaves out.
//
// Stored form (Serialize): "Id", "Name", "Shortcut",
// "DeleteCommandAfterFinish", then the child objects "SearchRules" (the
// rule tree) and "ExcludeDirs" (one field per directory, named by its path).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_SearchRuleList.h"

class SCA_ConfigSink;
class SPP_ConfigUser;

class SPP_Command : public SCA_Object {
public:
    explicit SPP_Command(SPP_ConfigUser* user = nullptr);
    ~SPP_Command() override;

    SCA_ULONG GetId() const { return m_id; }
    void SetId(SCA_ULONG id) { m_id = id; }
    const char* GetName() const { return m_name; }
    void SetName(const char* text);
    const char* GetShortcut() const { return m_shortcut; }
    void SetShortcut(const char* text);
    int GetDeleteCommandAfterFinish() const { return m_deleteAfterFinish; }
    void SetDeleteCommandAfterFinish(int v) { m_deleteAfterFinish = v; }
    SCA_SearchRuleList* GetSearchRules() { return &m_searchRules; }
    SCA_ConfigObj* GetExcludeDirs() { return &m_excludeDirs; }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }

    // 0 "FULL", 1 "MEDIUM", 2 "LOW", any other "INV".
    static const char* GetPerfModeName(SCA_ULONG mode);
    // 0 "HTML", 1 "TEXT", 2 "CSV", 3 "BKR", 4 "SQL", 5 "XML", 6 "PDF"; any
    // other code "INV", the workbook (9) and JSON (14) formats among them.
    static const char* GetReportFormatName(SCA_ULONG format);

    // Empties the search rules and the excluded directories; the id, name,
    // shortcut and flag keep their values. 1.
    int ClearAll();

    virtual int Serialize(SCA_ConfigObj* obj);
    // The base's part of the stored form, the one description Serialize
    // builds into an object.
    int WriteCommon(SCA_ConfigSink& sink);
    // Keys the object lacks leave their fields as they are; the rules and
    // excluded directories are replaced when the object has them.
    virtual int Deserialize(SCA_ConfigObj* obj);
    virtual void SetPerfMode(SCA_ULONG mode) = 0;
    virtual SCA_ULONG GetPerfMode() = 0;
    virtual SCA_ULONG GetFileDelay() = 0;
    virtual SCA_ULONG GetBlockDelay() = 0;

    // Inputs of a command: item name = path, element = type (0 directory,
    // 1 file). Stored as a child "Inputs" holding one field per input, in
    // order, named by the type in decimal with the path as value.
    static int SerializeInputs(SCA_ConfigObj* obj, SCA_List<SCA_ULONG>* inputs);
    static int WriteInputs(SCA_ConfigSink& sink, SCA_List<SCA_ULONG>* inputs);
    // Replaces the inputs with the stored ones (none stored: left as is).
    static int DeserializeInputs(SCA_ConfigObj* obj, SCA_List<SCA_ULONG>* inputs);
    // 1 when an input of that type has exactly that path.
    static int IsInputExists(SCA_List<SCA_ULONG>* inputs, SCA_ULONG type, const char* path);
    // Replaces the inputs of to by copies of those of from (names and
    // types), so that inputs given for one run never add to a saved
    // command's. 1, or 0 when an item cannot be added (to is then empty).
    static int CopyInputs(SCA_List<SCA_ULONG>* from, SCA_List<SCA_ULONG>* to);
    // Appends copies of the inputs of from that to does not hold yet (same
    // type and path), in order, so a search over several reports names each
    // input once. 1, or 0 when an item cannot be added.
    static int AddInputs(SCA_List<SCA_ULONG>* from, SCA_List<SCA_ULONG>* to);

private:
    SPP_ConfigUser* m_user;
    SCA_ULONG m_id = 0;
    char m_name[SCA_NAME_SIZE];
    char m_shortcut[SCA_NAME_SIZE];
    int m_deleteAfterFinish = 0;
    SCA_SearchRuleList m_searchRules;
    SCA_ConfigObj m_excludeDirs{"ExcludeDirs"};

    SPP_Command(const SPP_Command&) = delete;
    SPP_Command& operator=(const SPP_Command&) = delete;
};

// The delays of a performance mode: 1 gives a file delay of 5 ms and a
// block delay of 1 ms, 2 gives 50 and 20, every other mode 0 and 0.
void SPP_GetPerfModeDelays(SCA_ULONG mode, SCA_ULONG* fileDelay, SCA_ULONG* blockDelay);
