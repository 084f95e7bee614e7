/*
 * Stores one action's settings and runtime data, writing the runtime part on request but always
 * offering both parts to the reader.
 */
#include "SCA_SpaceMonAction.h"

#include "SPP_CfgFields.h"

void SCA_SpaceMonAction::SetRepStatusString(const char* text) { sca_set_record_text(m_repStatusString, text); }
void SCA_SpaceMonAction::SetEmailAddress(const char* text) { sca_set_record_text(m_emailAddress, text); }
void SCA_SpaceMonAction::SetCommandName(const char* text) { sca_set_record_text(m_commandName, text); }

int SCA_SpaceMonAction::Serialize(SCA_ConfigObj* obj, int addRuntimeData)
{
    SPP_CfgWriter w(obj);
    if (w.Ok()) {
        BindSettings(w);
        // A failed settings write also makes the final result 0, whether or not runtime data
        // follows.
        if (addRuntimeData)
            BindRuntime(w);
    }
    return w.Ok() ? 1 : 0;
}

int SCA_SpaceMonAction::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SPP_CfgReader r(obj, "SCA_SpaceMonAction::Deserialize");
    BindSettings(r);
    BindRuntime(r);
    return 1;
}

int SCA_SpaceMonAction::SetContent(SCA_SpaceMonAction* other)
{
    if (!other)
        return 0;
    SCA_ConfigObj tmp("Copy");
    // Copying goes through the serialized form; the 1 includes the runtime data, which would
    // otherwise not reach the copy.
    return other->Serialize(&tmp, 1) && Deserialize(&tmp);
}
