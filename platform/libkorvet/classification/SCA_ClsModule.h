// A classification module: groups of classes, each class naming the files
// that belong to it, and the rule factory its class rules are made with.
//
// The product ships one module, built into the library: the file-type
// module "Default File Classification Plugin", which sorts files by their
// extension into classes (JPEG Images, MP3 Audio ...) under top-level groups
// (Images, Pictures and Graphic Files ...). No module code is loaded from
// outside: Load accepts only the built-in module's file name.
//
// The module owns its classes and groups. Once loaded it is only read, so
// several threads may classify with one module at a time.
#pragma once

#include "SCA_ClsClass.h"
#include "SCA_ClsClassGroup.h"
#include "SCA_ClsModuleInfo.h"
#include "SCA_NameHashTable.h"
#include "SCA_SearchRuleFactory.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class SCA_ConfigObj;
class SCA_Event;
class SCA_FileTask;
class SPP_Config;
class SPP_ConfigUser;

// Name and file name of the built-in file-type module.
constexpr const char* SCA_CLS_DEFAULT_MODULE_NAME = "Default File Classification Plugin";
constexpr const char* SCA_CLS_DEFAULT_MODULE_FILE = "pelmr-filetype.builtin";

// Load failure: a module file that is not built into the library.
constexpr SCA_ULONG SCA_CLS_ERR_UNKNOWN_MODULE = 100301;

class SCA_ClsModule : public SCA_ClsModuleInfo {
public:
    SCA_ClsModule(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);
    ~SCA_ClsModule() override;

    // 1 when the module holds at least one class.
    virtual int Validate();

    SCA_SearchRuleFactory* GetRuleFactory() { return &m_ruleFactory; }
    SCA_List<SCA_ClsClassGroup*>* GetGroupList() { return &m_groupList; }
    SCA_List<SCA_ClsClass*>* GetClassList() { return &m_classList; }
    SCA_ULONG GetClassCount() const { return m_classList.Count(); }
    SCA_ULONG GetGroupCount() const { return m_groupList.Count(); }

    int GetClass(const char* name, SCA_ClsClass** out) const;
    int GetClass(SCA_ULONG id, SCA_ClsClass** out) const { return m_classList.GetItem(id, out); }
    int IsClassExists(const char* name) const { return name && m_classList.GetListItem(name) ? 1 : 0; }
    int GetGroup(const char* name, SCA_ClsClassGroup** out) const { return m_groupList.GetItem(name, out); }
    int GetGroup(SCA_ULONG id, SCA_ClsClassGroup** out) const { return m_groupList.GetItem(id, out); }
    int IsGroupExists(const char* name) const { return name && m_groupList.GetListItem(name) ? 1 : 0; }

    // Deletes every class and group; the description stays. Always 1.
    int ClearAll();
    // Loads the module of the file name (the built-in module's name, or its
    // bare file name under any directory). The flags are accepted for the
    // callers that pass them. 0 with SCA_CLS_ERR_UNKNOWN_MODULE for any
    // other file.
    int Load(const char* fileName, int loadClasses, int loadRules, SCA_ULONG* error);
    // The classes the file belongs to, into out (emptied first; the module
    // keeps ownership). 1, also when the file belongs to no class; 0 when the
    // module is not loaded.
    int DoClassify(SCA_FileTask* task, SCA_Event* stopEvent, SCA_List<SCA_ClsClass*>* out, SCA_ULONG* error);
    // The groups that hold the class directly, in module order, into out
    // (emptied first). 1 when there is at least one.
    int GetClassGroups(SCA_ClsClass* cls, SCA_List<SCA_ClsClassGroup*>* out) const;
    // The group without parent above the class's first group; null when the
    // class is in no group.
    SCA_ClsClassGroup* GetTopGroup(SCA_ClsClass* cls) const;

    // Makes the search rules of type 14 (file category) answer through the
    // built-in module: a rule names the module and a class or group; the file
    // matches when one of its classes, or a group above one, has that name.
    // The classes of the viewers install it when they are made.
    static void InstallCategoryMatcher();

private:
    SCA_ClsModule(const SCA_ClsModule&) = delete;
    SCA_ClsModule& operator=(const SCA_ClsModule&) = delete;

    int LoadBuiltIn();
    SCA_ClsClassGroup* AddGroup(const char* name);
    SCA_ClsClass* AddClass(SCA_ClsClassGroup* group, const char* name, const char* extensions);

    [[maybe_unused]] SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    [[maybe_unused]] SCA_ConfigObj* m_params;
    SCA_SearchRuleFactory m_ruleFactory;
    SCA_List<SCA_ClsClassGroup*> m_groupList;
    SCA_List<SCA_ClsClass*> m_classList;
    std::unique_ptr<SCA_NameHashTable<SCA_ClsClass*>> m_classHash;
    std::unordered_map<std::string, std::vector<SCA_ClsClass*>> m_byExtension;
    std::unordered_map<const SCA_ClsClass*, SCA_ClsClassGroup*> m_firstGroup;
};
