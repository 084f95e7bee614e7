/*
 * Merges three ways by top-level entry: the remembered tree is the base, the user's present tree
 * shows what changed here, and a fresh load of the file receives those entries. Save needs an
 * earlier Remember that succeeded, and takes a new base after each write.
 */
#include "SCA_ClientProfileChanges.h"

#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

void SCA_ClientProfileChanges::Remember(SCA_DupConfigUser* user)
{
    m_remembered = std::make_unique<SCA_ConfigObj>("Loaded");
    // A failed serialization drops the base, so Save returns 0 instead of comparing with a partial
    // tree.
    if (!user || !user->SerializeWhole(m_remembered.get(), SPP_SECRET_CLEAR))
        m_remembered.reset();
}

int SCA_ClientProfileChanges::Save(SCA_DupConfigUser* user, SPP_Config* config, SCA_ConfigObj* params)
{
    SCA_ConfigObj now("Now");
    if (!user || !m_remembered || !user->SerializeWhole(&now, SPP_SECRET_CLEAR))
        return 0;
    if (now.IsEqualTree(m_remembered.get()))
        return 1;
    SCA_DupConfigUser current(config, params);
    SCA_ULONG error = 0;
    if (!current.Init(config, "_client"))
        return 0;
    // No readable file to merge into: this process's profile is all there is.
    if (!current.LoadConfig(config, &error)) {
        if (!user->SaveConfig(&error))
            return 0;
        Remember(user);
        return 1;
    }
    SCA_ConfigObj merged("Merged");
    if (!current.SerializeWhole(&merged, SPP_SECRET_CLEAR))
        return 0;
    for (SCA_ULONG i = 0; i < now.GetFieldCount(); ++i) {
        SCA_Field* changed = nullptr;
        SCA_Field* before = nullptr;
        if (!now.GetFieldByIndex(i, &changed) || !changed)
            continue;
        // With A=1, B=1 remembered, A=2, B=1 now and B=3 in the file, only A is copied: the file
        // gets A=2, B=3.
        if (m_remembered->GetFieldByName(changed->GetName(), &before) && before && changed->IsEqual(before))
            continue;
        SCA_Field* copy = changed->Clone();
        merged.DeleteField(changed->GetName());
        if (!copy || !merged.AddField(copy))
            return 0;
    }
    if (!current.Deserialize(config, &merged, SCA_DUP_CFG_ALL) || !current.SaveConfig(&error))
        return 0;
    // The base is user, not merged: entries taken from the file alone would otherwise differ from
    // user's older values and be overwritten by the next Save.
    Remember(user);
    return 1;
}
