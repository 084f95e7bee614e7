/*
 * Builds, saves and loads a list that owns its sounds. AddSound files a sound with its event type
 * as item id and its description as item name; loading has the shared list helper create the
 * sounds. Init and the destructor both empty the list through ClearAll.
 */
#include "SCA_SoundList.h"

#include "SPP_CfgList.h"

#include <memory>

SCA_SoundList::~SCA_SoundList()
{
    ClearAll();
}

int SCA_SoundList::AddSound(SCA_Sound* sound)
{
    if (!sound)
        return 0;
    return AddItemToTail(sound, sound->GetDescription(), sound->GetType());
}

int SCA_SoundList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_SoundList::Init(SPP_Config*)
{
    static const struct {
        SCA_ULONG type;
        const char* description;
    } defaults[] = {
        {SCA_SOUND_COMPLETED, "Operation Completed"},
        {SCA_SOUND_FAILED, "Operation Failed"},
        {SCA_SOUND_DUPLICATES_FOUND, "Duplicate Files Found"},
    };
    ClearAll();
    for (const auto& d : defaults) {
        auto s = std::make_unique<SCA_Sound>(d.type, 0, "", d.description);
        // The unique_ptr holds the sound until the list has accepted it, so a failed add frees it;
        // defaults added before it stay in the list.
        if (!AddSound(s.get()))
            return 0;
        s.release();
    }
    return 1;
}

int SCA_SoundList::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj,
                          [secretForm](SCA_Sound* s, SCA_ConfigObj* c) { return s->Serialize(c, secretForm); });
}

int SCA_SoundList::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_list(
        *this, obj, [] { return new SCA_Sound(); }, [](SCA_Sound* s, SCA_ConfigObj* c) { return s->Deserialize(c); },
        [](SCA_Sound* s) { return s->GetDescription(); });
}
