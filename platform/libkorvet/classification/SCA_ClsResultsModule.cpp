/*
 * Sorts files into result records keyed by class and group id, making each record the first time
 * it is needed. AddFile finds or makes the class result, walks the class's group chain to build
 * the matching result groups from the top down, hangs the class below the deepest one, and only
 * then raises the counts. The lists serve for lookup, while the two vectors of unique pointers
 * keep the records alive until ClearAll.
 */
#include "SCA_ClsResultsModule.h"

#include "SCA_ClsModule.h"
#include "SCA_FileTask.h"

#include <new>
#include <vector>

int SCA_ClsResultsModule::ClearAll()
{
    // The lists hold plain pointers to the records, so they are emptied before the vectors delete
    // those records.
    m_groupList.Clear();
    m_classList.Clear();
    m_ownGroups.clear();
    m_ownClasses.clear();
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_filterFiles = 0;
    m_filterSpace = 0;
    return 1;
}

int SCA_ClsResultsModule::AddFile(SCA_ClsCommand*, SCA_ClsModule* module, SCA_ClsClass* cls, void*, void*, void*,
                                  SCA_FileTask* task, void*)
{
    if (!module || !cls || !task)
        return 0;
    SCA_UINT64 size = task->GetSize();

    SCA_ClsResultsClass* result = nullptr;
    if (!m_classList.GetItem(cls->GetClassId(), &result)) {
        std::unique_ptr<SCA_ClsResultsClass> made(new (std::nothrow) SCA_ClsResultsClass);
        if (!made || !made->SetClassName(cls->GetClassNameA()))
            return 0;
        made->SetClassId(cls->GetClassId());
        if (!m_classList.AddItemToTail(made.get(), cls->GetClassNameA(), cls->GetClassId()))
            return 0;
        result = made.get();
        // Moving the unique pointer leaves the object where it is, so the pointer in the list and
        // in result stays valid.
        m_ownClasses.push_back(std::move(made));
    }

    // The class's group chain, top group first.
    std::vector<SCA_ClsClassGroup*> chain;
    SCA_List<SCA_ClsClassGroup*> groups;
    SCA_ClsClassGroup* first = nullptr;
    // Only the first group the module reports is followed. Each parent goes in front, so a group B
    // below A gives the chain A, B. The limit of 1000 ends the walk even if the parents form a
    // loop.
    if (module->GetClassGroups(cls, &groups) && groups.GetHeadItem(&first))
        for (SCA_ClsClassGroup* g = first; g && chain.size() < 1000; g = g->GetParentGroup())
            chain.insert(chain.begin(), g);

    SCA_List<SCA_ClsResultsGroup*>* level = &m_groupList;
    SCA_ClsResultsGroup* parent = nullptr;
    std::vector<SCA_ClsResultsGroup*> resultChain;
    for (SCA_ClsClassGroup* g : chain) {
        SCA_ClsResultsGroup* rg = nullptr;
        // The search covers one level only, so the same group id under another parent gets its own
        // result group.
        if (!level->GetItem(g->GetGroupId(), &rg)) {
            std::unique_ptr<SCA_ClsResultsGroup> made(new (std::nothrow) SCA_ClsResultsGroup);
            if (!made)
                return 0;
            made->SetGroupName(g->GetGroupName());
            made->SetGroupId(g->GetGroupId());
            made->SetParentGroup(parent);
            if (!level->AddItemToTail(made.get(), g->GetGroupName(), g->GetGroupId()))
                return 0;
            rg = made.get();
            m_ownGroups.push_back(std::move(made));
        }
        resultChain.push_back(rg);
        parent = rg;
        level = rg->GetGroupList();
    }
    // The class is listed in its deepest group only; without a group it stays in the module's
    // class list alone.
    if (parent && !parent->GetClassList()->GetListItem(cls->GetClassId()) &&
        !parent->GetClassList()->AddItemToTail(result, cls->GetClassNameA(), cls->GetClassId()))
        return 0;

    // Counting comes after every step that can return 0, so a failed call changes no count, though
    // new records may remain. A 500-byte file in chain A, B adds 1 and 500 to the class, to A and
    // to B, but only once to the module totals.
    result->SetFileCount(result->GetFileCount() + 1);
    result->SetTotalSize(result->GetTotalSize() + size);
    for (SCA_ClsResultsGroup* rg : resultChain) {
        rg->SetFileCount(rg->GetFileCount() + 1);
        rg->SetTotalSize(rg->GetTotalSize() + size);
    }
    ++m_totalFiles;
    m_totalSpace += size;
    return 1;
}
