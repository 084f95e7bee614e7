/*
 * Leaves the decision whether a file belongs to a category to one registered callback, which all
 * category rules share. SetCategoryMatcher stores the function with its context, and Evaluate
 * passes it the rule and the file task, then applies the operator to the answer. Until a function
 * is set, no category rule matches, not even with Not Equal.
 */
#include "SCA_SearchRuleCategory.h"

#include "SCA_KorvetText.h"
#include "SCA_SearchRuleIo.h"

#include <cstdio>
#include <mutex>

namespace {

// Guards the two values below as a pair, so that a function is never called with another one's
// context.
std::mutex g_matcherLock;
SCA_CategoryMatchFunc g_matcher = nullptr;
void* g_matcherContext = nullptr;

} // namespace

SCA_SearchRuleCategory::SCA_SearchRuleCategory() : SCA_SearchRule(SCA_RULE_CATEGORY)
{
    m_pluginName[0] = m_groupName[0] = m_className[0] = m_categoryName[0] = 0;
}

void SCA_SearchRuleCategory::SetPluginName(const char* t)
{
    sca_set_record_text(m_pluginName, sizeof(m_pluginName), t);
}
void SCA_SearchRuleCategory::SetGroupName(const char* t)
{
    sca_set_record_text(m_groupName, sizeof(m_groupName), t);
}
void SCA_SearchRuleCategory::SetClassName(const char* t)
{
    sca_set_record_text(m_className, sizeof(m_className), t);
}
void SCA_SearchRuleCategory::SetCategoryName(const char* t)
{
    sca_set_record_text(m_categoryName, sizeof(m_categoryName), t);
}

void SCA_SearchRuleCategory::SetCategoryMatcher(SCA_CategoryMatchFunc func, void* context)
{
    std::lock_guard<std::mutex> lock(g_matcherLock);
    g_matcher = func;
    g_matcherContext = context;
}

int SCA_SearchRuleCategory::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    SCA_CategoryMatchFunc func;
    void* context;
    {
        // Only the copy is made under the lock; the call runs outside it, so threads do not wait
        // for each other's matching. A call under way goes on with the old pair after a change, so
        // the old context must outlive it.
        std::lock_guard<std::mutex> lock(g_matcherLock);
        func = g_matcher;
        context = g_matcherContext;
    }
    if (!task || !func)
        return 0;
    int r = func(this, task, context);
    // A negative answer matches under neither operator; Not Equal needs a definite 0 and Equals a
    // definite 1.
    if (r < 0)
        return 0;
    if (GetOperator() == SCA_RULE_OP_EQ)
        return r == 1;
    if (GetOperator() == SCA_RULE_OP_NE)
        return r == 0;
    return 0;
}

int SCA_SearchRuleCategory::IsOperatorAllowed(SCA_ULONG op) const
{
    return op == SCA_RULE_OP_EQ || op == SCA_RULE_OP_NE;
}

int SCA_SearchRuleCategory::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    if (!IsOperatorAllowed(GetOperator())) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(GetOperator()),
                          GetTypeCaption());
        return 0;
    }
    // The plugin and category names are required, while the group and class names may stay empty.
    if (!m_pluginName[0] || !m_categoryName[0]) {
        if (message && size)
            std::snprintf(message, size, "Select a File Category");
        return 0;
    }
    return 1;
}

int SCA_SearchRuleCategory::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    // The group name is shown when there is one, else the category name.
    std::snprintf(buffer, size, "%s %s '%s'", GetTypeCaption(), GetOpDescriptor(GetOperator()),
                  m_groupName[0] ? m_groupName : m_categoryName);
    return 1;
}

int SCA_SearchRuleCategory::ExchangeValues(SCA_SearchRuleIo& io)
{
    // Stops at the first text that fails, and the names after it are left as they were.
    return io.Text("PluginName", m_pluginName, sizeof(m_pluginName)) &&
           io.Text("GroupName", m_groupName, sizeof(m_groupName)) &&
           io.Text("ClassName", m_className, sizeof(m_className)) &&
           io.Text("CategoryName", m_categoryName, sizeof(m_categoryName));
}
