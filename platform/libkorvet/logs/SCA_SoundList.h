// The sounds of a user configuration; item id = the sound's event type.
// The list owns its sounds.
#pragma once

#include "SCA_List.h"
#include "SCA_Sound.h"

class SPP_Config;

// Event types of the default sounds.
constexpr SCA_ULONG SCA_SOUND_COMPLETED = 0;
constexpr SCA_ULONG SCA_SOUND_FAILED = 1;
constexpr SCA_ULONG SCA_SOUND_DUPLICATES_FOUND = 2;

class SCA_SoundList : public SCA_List<SCA_Sound*> {
public:
    SCA_SoundList() = default;
    ~SCA_SoundList() override;

    // The first sound whose item id equals id.
    int GetSound(SCA_ULONG id, SCA_Sound** sound) const { return GetItem(id, sound); }
    // Adds a sound under its type.
    int AddSound(SCA_Sound* sound);
    int ClearAll();

    // Replaces the list by the default sounds (every one disabled, no file).
    int Init(SPP_Config* config);

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
