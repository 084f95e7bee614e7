/*
 * Keeps a disk-space monitor's record with the actions it owns, and turns both into a
 * configuration object and back. Settings and run-time values are bound separately, so Serialize
 * can leave out the last reading, while Deserialize binds both groups. The actions travel in a
 * child object "ActionList", and SetContent copies a monitor by the same round trip.
 */
#include "SCA_SpaceMon.h"

#include "SCA_NetShareCtrl.h"
#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

#include <string>

SCA_SpaceMon::SCA_SpaceMon(const char* path)
{
    SetPath(path);
    m_status = 1;
}

SCA_SpaceMon::~SCA_SpaceMon()
{
    ClearActions();
}

void SCA_SpaceMon::SetPath(const char* text)
{
    sca_set_record_text(m_path, text);
}
int SCA_SpaceMon::IsWatchablePath(const char* path)
{
    std::string share;
    // A leading '/' is enough, so "/srv/data" passes without being tried as a share; the
    // normalized share name itself is not used.
    return path && (path[0] == '/' || SCA_NormalizeShareName(path, &share)) ? 1 : 0;
}

void SCA_SpaceMon::SetStatusString(const char* text)
{
    sca_set_record_text(m_statusString, text);
}

int SCA_SpaceMon::AddAction(SCA_SpaceMonAction* action)
{
    if (!action)
        return 0;
    SCA_ULONG id = SCA_NONE;
    if (!m_actions.AddItemToTail(action, &id))
        return 0;
    action->SetActionId(id);
    return 1;
}

int SCA_SpaceMon::ClearActions()
{
    spp_clear_list(m_actions);
    return 1;
}

int SCA_SpaceMon::Serialize(SCA_ConfigObj* obj, int addRuntimeData)
{
    SPP_CfgWriter w(obj);
    if (w.Ok()) {
        BindSettings(w);
        if (addRuntimeData)
            BindRuntime(w);
    }
    if (!w.Ok())
        return 0;
    SCA_ConfigObj* actions = obj->AddConfigObj("ActionList");
    return actions && spp_write_list(m_actions, actions, [addRuntimeData](SCA_SpaceMonAction* a, SCA_ConfigObj* c) {
               return a->Serialize(c, addRuntimeData);
           });
}

int SCA_SpaceMon::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SPP_CfgReader r(obj, "SCA_SpaceMon::Deserialize");
    BindSettings(r);
    BindRuntime(r);
    SCA_ConfigObj* actions = nullptr;
    // An object without "ActionList" still loads: the monitor keeps the actions it already has.
    if (!obj->GetField("ActionList", &actions))
        return 1;
    return spp_read_list(
        m_actions, actions, [] { return new SCA_SpaceMonAction(); },
        [](SCA_SpaceMonAction* a, SCA_ConfigObj* c) { return a->Deserialize(c); },
        [](SCA_SpaceMonAction*) { return static_cast<const char*>(nullptr); });
}

int SCA_SpaceMon::SetContent(SCA_SpaceMon* other)
{
    if (!other)
        return 0;
    if (other == this)
        return 1;
    // Going through a configuration object gives this monitor newly created actions, so the two
    // never own the same one; the 1 carries the run-time values along.
    SCA_ConfigObj tmp("Copy");
    return other->Serialize(&tmp, 1) && Deserialize(&tmp);
}
