// The whole configuration of one user of the duplicate finder: the general
// settings of SPP_ConfigUser plus the search commands, custom rules,
// periodic jobs, disk-space monitors, network shares, sounds and custom
// configuration objects.
//
// File: a configuration object "DupConf", file type 1011, version 9, at the
// base's file path; written atomically with mode 0600 (it holds sealed
// passwords). Its content is the base's keys, then "CommandList" (always),
// "SoundList", "PeriodicJobs", "NetShares", "CustomRules", "SpaceMonitors"
// (each only when not empty) and "CustomConfigs" (only when not empty). The
// same tree named "UserConfig" is what clients and the server exchange.
#pragma once

#include "SCA_ConfigSink.h"
#include "SCA_DupCommandList.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SoundList.h"
#include "SCA_SpaceMonList.h"
#include "SPP_CfgFields.h"
#include "SPP_ConfigUser.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SCA_VirtualMutex;

constexpr SCA_ULONG SCA_DUP_CONFIG_FILE_TYPE = 1011;
constexpr SCA_ULONG SCA_DUP_CONFIG_FILE_VERSION = 9;

// Flag bits of Deserialize.
constexpr SCA_ULONG SCA_DUP_CFG_COMMANDS = 0x4;
constexpr SCA_ULONG SCA_DUP_CFG_CUSTOM_CONFIGS = 0x40;
constexpr SCA_ULONG SCA_DUP_CFG_SPACE_MONITORS = 0x2000;
constexpr SCA_ULONG SCA_DUP_CFG_ALL = 0xFFFFFFFF;

// A state of the user configuration read for a write (the file's records),
// with its number in the order of such readings. A reading used again keeps
// its room; one taken keeping records (ReadForSave) also keeps where each
// command's records lie, for the next reading through the same object.
struct SCA_DupConfigReading {
    std::unique_ptr<SCA_ConfigText> text;
    SCA_UINT64 number = 0;

    // Each command's entry in text, in list order.
    struct Command {
        const SCA_DupCommand* command;
        SCA_ConfigText::Piece piece;
    };
    std::vector<Command> commands;
    // The configuration's records generation the entries belong to (0:
    // none kept) and the command list's change counter then.
    SCA_UINT64 keptAs = 0;
    SCA_ULONG listStatus = 0;
    // The previous reading's text while the next is taken.
    std::unique_ptr<SCA_ConfigText> spare;
};

class SCA_DupConfigUser : public SPP_ConfigUser {
public:
    SCA_DupConfigUser(SPP_Config* config, SCA_ConfigObj* settings);
    ~SCA_DupConfigUser() override;

    // Reads the file at the base's path. 0 without a message when it is
    // missing or unreadable (the file layer reports a damaged file and keeps
    // it aside); *error gets the file layer's code.
    int LoadConfig(SPP_Config* config, SCA_ULONG* error = nullptr);
    // LoadConfig, and on first use (no file) or after a damaged file was
    // kept aside, the defaults of InitDefConfig saved as the new file. A
    // file that cannot be read for another reason is left alone (0).
    int LoadOrCreateConfig(SPP_Config* config, SCA_ULONG* error = nullptr);
    int SaveConfig(SCA_ULONG* error) override;
    // SaveConfig for a caller that shares the configuration under
    // configLock: the lock is held only while the configuration is read into
    // a tree; the file is written after it is let go, so readers of the
    // configuration never wait for the disk. Saves reach the file in the
    // order they read the configuration (here and in SaveConfig), so an
    // earlier state never replaces a later one.
    int SaveConfigOutsideLock(SCA_VirtualMutex* configLock, SCA_ULONG* error);
    // The two halves of a save, for a caller that reads the next state while
    // the previous one is being written. ReadForSave writes the
    // configuration's records into reading->text, without building a tree, and
    // numbers the reading (call as the configuration's readers do, under its
    // lock: the numbers then follow the order of the states read); 1 when
    // read. WriteReading writes it, never under the lock: one write at a time,
    // and a reading numbered below one already on disk is not written, since
    // the file already holds a later state (1). Every save goes through both,
    // so an earlier state never replaces a later one.
    //
    // With keep the reading keeps each command's records, and takes again
    // the records the previous reading through the same object kept for a
    // command unless the command may have changed since: the file is the
    // same bytes a full reading would write (a sealed secret in a kept
    // command keeps its seal). Why a kept command cannot be stale:
    // - every look-up of a command in the list marks it (a caller that
    //   changes a command looked it up first, and does so in the same hold
    //   of the configuration lock or marks it again after the change); a
    //   walk of the list that changes commands marks each one; the reading
    //   takes the marks and writes marked commands anew;
    // - a command is kept only at the same place in the same list, with
    //   the list's change counter unchanged since (no command added,
    //   removed, renamed or moved, no list cleared or swapped);
    // - any other reading (a save without keep), DropKeptRecords, a load,
    //   Deserialize and SetConfig renew the generation, so the next
    //   reading with keep reads every command; so does a reading with
    //   keep through another object.
    // A caller that reads with keep owns the one reading object it reads
    // through; every other save reads in full.
    int ReadForSave(SCA_DupConfigReading* reading, int keep = 0);
    // Every command is read anew at the next reading with keep.
    void DropKeptRecords();
    int WriteReading(const SCA_DupConfigReading& reading, SCA_ULONG* error);
    // The number of the last reading taken (0: none yet).
    SCA_UINT64 GetLastReadingNumber();

    // secretForm as for the base (SPP_SECRET_SEALED for files,
    // SPP_SECRET_PLACEHOLDER towards clients). Without SCA_DUP_CFG_COMMANDS
    // in parts the tree has no "CommandList" (the rest is always written).
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = SPP_SECRET_SEALED, SCA_ULONG parts = SCA_DUP_CFG_ALL);
    // The one description of that tree's entries, written to any sink (into
    // the object opened last).
    int Write(SCA_ConfigSink& sink, SCA_ULONG secretForm, SCA_ULONG parts);
    // Serialize with every part, for a tree that takes the place of a whole
    // configuration (a restore): each list ClearListsAbsentFrom knows is
    // named, an empty one too, so a reader that keeps a list it is not sent
    // ("SetUserConfig") still ends with this configuration's.
    int SerializeWhole(SCA_ConfigObj* obj, SCA_ULONG secretForm);
    int Deserialize(SPP_Config* config, SCA_ConfigObj* obj, SCA_ULONG flags);
    // The base's sealed values and the passwords of the network shares.
    bool FindSealed(SCA_ConfigObj* obj, const SPP_SealedFound& found) override;
    // Deserialize leaves a list the tree does not name as it is, and a saved
    // tree leaves its empty lists out: before a tree replaces the whole
    // configuration (a restore), the lists it lacks are emptied here, so
    // none of this configuration's jobs, shares, rules or monitors outlives
    // it. flags as for Deserialize.
    void ClearListsAbsentFrom(SCA_ConfigObj* obj, SCA_ULONG flags);
    int SetConfig(SPP_Config* config, SCA_DupConfigUser* other, SCA_ULONG flags);
    // A backup about to take the place of the whole configuration, checked
    // before anything changes: written by a file and product version this
    // program reads; each list an object, once, holding only its entries
    // and its own fields; every entry whole and named (each list is read
    // into a trial configuration and none is dropped), no two search
    // commands of one name, each periodic job under the id it names. 1, or
    // 0 with the reason (naming the list and the entry) in *reason. A configuration sent whole over the control
    // port is checked the same way, as a backup of this file version.
    static int CheckBackup(SPP_Config* config, SCA_ConfigObj* obj, SCA_ULONG fileVersion, std::string* reason);
    // The same check of the command list alone, for a configuration that
    // sends it as one of its parts: 'CommandList holds two search commands
    // named "<name>" (entries "<entry>" and "<entry>")', or "" when it holds
    // no name twice (or no list).
    static std::string CommandsNamedTwice(SPP_Config* config, SCA_ConfigObj* obj);
    SCA_DupConfigUser* Clone(SPP_Config* config);

    int InitDefConfig(SPP_Config* config) override;
    int ValidateShortcuts(SCA_ULONG productType, int reset) override;
    int GetCommandByKey(const char* key, SPP_Command** command) override;
    int GetDefaultAdvancedOptions(SCA_ULONG productType, tagSPP_ADVANCED_OPTION* options, SCA_ULONG capacity,
                                  SCA_ULONG* count) override;
    SCA_ULONG GetCommandCount() override;
    const char* GetKeyDescription(SCA_ULONG cmdId) override;

    int GetCommand(const char* name, SCA_DupCommand** command);
    int GetCommand(SCA_ULONG id, SCA_DupCommand** command);
    int IsCommandExists(const char* name);

    SCA_DupCommandList* GetCommandList() { return &m_commandList; }
    SCA_SearchRuleSet* GetCustomRules() { return &m_customRules; }
    SCA_PeriodicJobs* GetPeriodicJobs() { return &m_periodicJobs; }
    SCA_SpaceMonList* GetSpaceMonitors() { return &m_spaceMonitors; }
    SCA_NetShareList* GetNetShares() { return &m_netShares; }
    SCA_SoundList* GetSoundList() { return &m_soundList; }
    SCA_ConfigObj* GetCustomConfigs() { return &m_customConfigs; }
    const char* GetReportsDirectory() const { return m_reportsDirectory; }
    void SetReportsDirectory(const char* text);

private:
    struct KeptWrite;
    // Write; with kept, the command list through kept records.
    int WriteWith(SCA_ConfigSink& sink, SCA_ULONG secretForm, SCA_ULONG parts, KeptWrite* kept);
    int WriteCommandsKept(KeptWrite* kept);
    // The lists after the command list, into obj.
    int SerializeLists(SCA_ConfigObj* obj, SCA_ULONG secretForm);
    int SetDefaultReportsDirectory(SPP_Config* config);
    int FixConfigVersion(const char* savedVersion, SCA_ConfigObj* obj, int* changed);
    int ValidateVersionChange(SPP_Config* config);
    void SetDefaultAccount(SPP_Config* config);
    // Keeps a copy of the configuration file as it is on disk (once per
    // load) before a load that dropped part of it, or before the file is
    // written again in the current form; the copy is reported with why. 1
    // when the copy is made or there is no file, 0 when it cannot be made.
    int KeepConfigFileAside(const char* why);

    // A copy of the file was kept during the load under way.
    bool m_fileKeptAside = false;
    // The order of the saves: the numbers of the last reading and of the
    // last reading written, and whether a write is under way.
    std::mutex m_saveOrder;
    std::condition_variable m_writeEnded;
    SCA_UINT64 m_lastReading = 0;
    SCA_UINT64 m_lastWritten = 0;
    bool m_writing = false;
    // Size of the last reading's records, the room the next one starts with.
    std::atomic<std::size_t> m_lastReadingSize{0};
    // The generation kept records must belong to (see ReadForSave).
    std::atomic<SCA_UINT64> m_recordsGeneration{0};

    SCA_DupCommandList m_commandList{this};
    SCA_SearchRuleSet m_customRules{this};
    SCA_PeriodicJobs m_periodicJobs;
    SCA_SpaceMonList m_spaceMonitors;
    SCA_NetShareList m_netShares;
    SCA_SoundList m_soundList;
    SCA_ConfigObj m_customConfigs{"CustomConfigs"};
    char m_reportsDirectory[SCA_PATH_SIZE] = {};
};
