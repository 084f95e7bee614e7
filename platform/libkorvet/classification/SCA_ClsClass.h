// One class of a classification module: its name, id, type, the rules a
// file must match to belong to it, and the extensions the built-in module
// recognises it by.
#pragma once

#include "SCA_SearchRuleList.h"

#include <string>
#include <vector>

class SCA_ClsClass : public SCA_Object {
public:
    explicit SCA_ClsClass(SPP_ConfigUser* user = nullptr);
    ~SCA_ClsClass() override;

    // The class name; empty when none.
    const char* GetClassNameA() const { return m_className ? m_className : ""; }
    // Replaces the name (a null or empty text leaves none); 0 when memory is
    // short (reported).
    int SetClassName(const char* text);
    SCA_ULONG GetClassId() const { return m_classId; }
    void SetClassId(SCA_ULONG id) { m_classId = id; }
    SCA_ULONG GetClassType() const { return m_classType; }
    void SetClassType(SCA_ULONG type) { m_classType = type; }
    SCA_SearchRuleList* GetRuleList() { return &m_ruleList; }
    int IsHashed() const { return m_hashed; }
    void SetHashed(int flag) { m_hashed = flag; }

    // Lower-case extensions of the class's files, without the dot.
    std::vector<std::string>* GetExtensions() { return &m_extensions; }

private:
    SCA_ClsClass(const SCA_ClsClass&) = delete;
    SCA_ClsClass& operator=(const SCA_ClsClass&) = delete;

    char* m_className = nullptr;
    SCA_ULONG m_classId = SCA_NONE;
    SCA_ULONG m_classType = 0;
    SCA_SearchRuleList m_ruleList;
    std::vector<std::string> m_extensions;
    int m_hashed = 0;
};
