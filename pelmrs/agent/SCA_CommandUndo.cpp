#include "SCA_CommandUndo.h"

#include "SCA_ConfigSaver.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"

SCA_CommandUndo::~SCA_CommandUndo() = default;

void SCA_CommandUndo::Keep(SCA_DupCommand* command)
{
    if (!command)
        return;
    SCA_ULONG id = command->GetId();
    for (const Kept& k : m_kept)
        if (k.id == id)
            return;
    Kept kept;
    kept.id = id;
    kept.before.reset(command->Clone());
    if (kept.before)
        m_kept.push_back(std::move(kept));
}

void SCA_CommandUndo::Changed(SCA_ConfigSaver* saver)
{
    for (Kept& k : m_kept) {
        SCA_DupCommand* c = nullptr;
        k.after.reset();
        if (!m_list->GetCommand(k.id, &c) || !c)
            continue;
        if (saver)
            saver->Changed(c);
        auto after = std::make_unique<SCA_ConfigObj>("Command");
        if (c->Serialize(after.get()))
            k.after = std::move(after);
    }
}

void SCA_CommandUndo::Undo()
{
    for (Kept& k : m_kept) {
        SCA_DupCommand* c = nullptr;
        SCA_DupCommand* other = nullptr;
        SCA_ConfigObj now("Command");
        if (!k.after || !m_list->GetCommand(k.id, &c) || !c || !c->Serialize(&now) || !now.IsEqualTree(k.after.get()))
            continue;
        if (m_list->GetCommand(k.before->GetName(), &other) && other && other != c)
            continue;
        if (!c->SetContent(k.before.get()))
            continue;
        c->SetId(k.id);
        if (auto* item = m_list->GetListItem(k.id))
            item->SetName(c->GetName());
    }
}
