/*
 * Prepares and controls one duplicate search at a time, and answers questions about its status.
 * Init copies the command, lays the run's options over it, checks the inputs and joins scanner,
 * workers and engine through three rings of task records. StartProcess then starts the thread,
 * whose ThreadFunc runs the pipeline, while other threads may pause it, change its speed or poll
 * its figures. Those figures come from the report, the process log and shared counters. Clearing
 * has two halves, ClearWorkingData for records, groups and pools and ResetAll for counters and
 * states, and both must wait until no scanner or worker thread holds a task record.
 */
#include "SCA_DupManager.h"

#include "SCA_Env.h"
#include "SCA_Escape.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_Format.h"
#include "SCA_KorvetText.h"
#include "SCA_MountTable.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleList.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Shared by StartProcess and Continue, so that a resumed run shows the same text as a fresh one.
const char* const kScanningText = "Scanning In Progress, Please Wait ...";

// One status a caller can ask for, each with a bit of its own. The bits of the table below add up
// to 0x327FFF, the mask GetSupportedStatuses returns, so a new row also needs its bit there and a
// case in GetStatusValue.
struct StatusItem {
    SCA_ULONG bit;
    const char* name;
    const char* icon;
};

const StatusItem kStatusItems[] = {
    {1, "Current Dir", "folder_16px.png"},
    {2, "Total Dirs", "folder_16px.png"},
    {4, "Total Files", "file_attr_16px.png"},
    {8, "Total Space", "hard_disk_16px.png"},
    {16, "Processed Dirs", "folder_16px.png"},
    {32, "Processed Files", "file_attr_16px.png"},
    {64, "Processed Space", "hard_disk_16px.png"},
    {128, "Duplicate Sets", "folder_16px.png"},
    {256, "Duplicate Files", "dup_files_16px.png"},
    {512, "Duplicate Space", "pelmr_16px.png"},
    {1024, "Process Time", "time_16px.png"},
    {2048, "Performance", "performance_16px.png"},
    {4096, "Excluded Dirs", "lock_center_16px.png"},
    {8192, "Excluded Files", "file_attr_16px.png"},
    {0x4000, "Excluded Space", "hard_disk_16px.png"},
    {0x20000, "Errors", "file_action_16px.png"},
    {0x100000, "Limit Files", "file_action_16px.png"},
    {0x200000, "Limit Space", "file_action_16px.png"},
};

// Compares whole values, so a mask of several bits, such as 2 | 4, finds nothing and the callers
// fall back to their default name or icon.
const StatusItem* FindStatusItem(SCA_ULONG item)
{
    for (const StatusItem& s : kStatusItems)
        if (s.bit == item)
            return &s;
    return nullptr;
}

} // namespace

// m_status is set to 1 on the last line only, after both allocations have succeeded; a caller must
// test it before Init. The allocations use nothrow new, so a shortage shows as a null pointer here
// and not as an exception out of the constructor.
SCA_DupManager::SCA_DupManager(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings)
    : m_config(config), m_configUser(configUser), m_settings(settings), m_runEvent(1, 1), m_command(configUser),
      m_freeRing(SCA_DUP_TASK_COUNT), m_processRing(SCA_DUP_TASK_COUNT), m_outputRing(SCA_DUP_TASK_COUNT),
      m_scanner(configUser), m_report(config, configUser, settings)
{
    m_statusText[0] = 0;
    SetStatusText("Idle");
    if (config)
        m_productId = config->GetProductType();
    m_scanner.SetProcessLog(&m_processLog);
    m_sizeGroups.reset(new (std::nothrow) SCA_IdHashTable<tagSCA_DUP_SIZE*>);
    m_pool.reset(new (std::nothrow) SCA_MemPool1);
    if (!m_pool || m_pool->GetStatus() == 0 || !m_sizeGroups) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to create memory pool");
        return;
    }
    m_status = 1;
}

SCA_DupManager::~SCA_DupManager()
{
    // The pipeline thread uses this object: it must end before anything here
    // goes.
    m_runEvent.Set();
    Unlock("SCA_DupManager::~SCA_DupManager");
    m_scanner.StopAll();
    m_processor.StopAll();
    ClearAll();
    ReleaseTasks();
}

// Cuts the text to the fixed buffer. GetStatusString hands out that same buffer, so a pointer
// taken earlier shows the new text.
void SCA_DupManager::SetStatusText(const char* text)
{
    sca_set_record_text(m_statusText, sizeof(m_statusText), text);
}

// ---------------------------------------------------------------------------
// Process interface.

int SCA_DupManager::StartProcess()
{
    // A Pause left over from before would otherwise hold the new run, as the event stays reset
    // until someone sets it.
    m_runEvent.Set();
    // Set before the thread exists: written after Lock, it could overwrite the final status of a
    // run that ended at once, and a poller would wait on.
    m_processStatus = SCA_STATUS_RUNNING;
    SetStatusText(kScanningText);
    if (m_configUser)
        m_configUser->GetCrashLog()->AddMessage(1, "%-20s %s", "--- Start Operation:", "Duplicate Files Search");
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        SetStatusText("Error");
        m_processStatus = SCA_STATUS_FAILED;
        return 0;
    }
    return 1;
}

// Touches only the event and the text. The process status stays SCA_STATUS_RUNNING, so a caller
// polling it goes on polling through a pause.
int SCA_DupManager::Pause()
{
    m_runEvent.Reset();
    SetStatusText("Paused, Press 'Continue' To Resume ...");
    return 1;
}

int SCA_DupManager::Continue()
{
    m_runEvent.Set();
    SetStatusText(kScanningText);
    return 1;
}

// A completed run keeps its groups and records, because StopProcess builds the report from them.
// After a failed one everything is freed, and since ClearAll ends in ResetAll, the status a poller
// then reads is SCA_STATUS_IDLE with counters at zero. The return value is 1 either way and says
// nothing of the outcome.
SCA_ULONG SCA_DupManager::ThreadFunc()
{
    if (DoProcess()) {
        m_processStatus = SCA_STATUS_COMPLETED;
    } else {
        // The scanner's threads and the workers hold task records; they give
        // them back before the run's records and groups are freed.
        m_scanner.StopAll();
        m_processor.StopAll();
        ClearAll();
    }
    return 1;
}

int SCA_DupManager::UpdateStatusString()
{
    char space[SCA_DATE_SIZE];
    SCA_FormatSize(m_report.GetDiskSpace(), space, sizeof(space));
    std::snprintf(m_statusText, sizeof(m_statusText), "Files: %ld, Duplicates: %ld, %s",
                  static_cast<long>(m_report.GetTotalFiles()), static_cast<long>(m_report.GetDupFiles()), space);
    return 1;
}

// Writes ten values whatever size says, so list must have room for ten. Returns how many were
// written, 0 for a null list.
SCA_ULONG SCA_DupManager::GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG /*size*/)
{
    static const SCA_ULONG items[] = {2, 4, 8, 32, 64, 256, 512, 1024, 2048, 0x20000};
    if (!list)
        return 0;
    for (SCA_ULONG i = 0; i < 10; ++i)
        list[i] = items[i];
    return 10;
}

const char* SCA_DupManager::GetStatusName(SCA_ULONG item)
{
    const StatusItem* s = FindStatusItem(item);
    return s ? s->name : "NA";
}

const char* SCA_DupManager::GetStatusIcon(SCA_ULONG item)
{
    const StatusItem* s = FindStatusItem(item);
    return s ? s->icon : "ask_16px.png";
}

// Returns 0 for a null buffer, a zero size or an unknown item. Totals and duplicate figures are
// read from the report, processed and excluded ones from the manager's own counters, errors from
// the process log.
int SCA_DupManager::GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    // Spaces and times are written with the limit of a path text whatever
    // the caller says; such callers pass at least that much.
    auto count = [&](SCA_ULONG v) { std::snprintf(buffer, size, SCA_FMT_UL, v); };
    auto space = [&](SCA_UINT64 v) { SCA_FormatSize(v, buffer, SCA_PATH_SIZE); };
    switch (item) {
    // The scanner is given half the size but never 0: a size of 1040 passes 520, a size of 1
    // passes 1.
    case 1: m_scanner.CopyCurrentDir(buffer, size / 2 ? size / 2 : 1); break;
    case 2: count(m_report.GetTotalDirs()); break;
    case 4: count(m_report.GetTotalFiles()); break;
    case 8: space(m_report.GetTotalSpace()); break;
    case 16: count(m_processedDirs); break;
    case 32: count(m_processedFiles); break;
    case 64: space(m_processedSpace); break;
    case 128: count(m_report.GetDupSets()); break;
    case 256: count(m_report.GetDupFiles()); break;
    case 512: space(m_report.GetDiskSpace()); break;
    case 1024: SCA_FormatTime(m_report.GetProcessTime(), buffer, SCA_PATH_SIZE); break;
    case 2048: std::snprintf(buffer, size, "%.0f Files/Sec", m_report.GetFilesPerSec()); break;
    case 4096: count(m_excludedDirs); break;
    case 8192: count(m_excludedFiles); break;
    case 0x4000: space(m_excludedSpace); break;
    case 0x20000: count(m_processLog.GetErrorCount()); break;
    case 0x100000: count(m_fileLimitHit); break;
    case 0x200000: count(m_spaceLimitHit); break;
    // The buffer gets a text here too, so a caller that ignores the result still has something to
    // show.
    default: sca_set_record_text(buffer, size, "NA"); return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Preparing a run.

int SCA_DupManager::ResetAll()
{
    // Only states and counters are reset here, not pools, rings or groups. m_perfModeSet is left
    // alone on purpose of the rule in SetPerfMode: a speed set before Init must outlive the
    // ResetAll that Init begins with. m_rules points into the command copy and stays null until
    // Init takes it again.
    m_processStatus = SCA_STATUS_IDLE;
    m_startTime = 0;
    m_stopTime = 0;
    m_canceled = 0;
    m_aborted = 0;
    m_showUsers = 0;
    m_abortErrorCode = SCA_NONE;
    m_submittedTasks = 0;
    m_completedTasks = 0;
    m_pass = PassCounts{};
    m_excludedDirs = 0;
    m_excludedFiles = 0;
    m_excludedSpace = 0;
    m_processedDirs = 0;
    m_processedFiles = 0;
    m_processedSpace = 0;
    m_fileLimitHit = 0;
    m_spaceLimitHit = 0;
    m_processLog.Clear();
    m_rules = nullptr;
    m_report.ClearAll();
    return 1;
}

int SCA_DupManager::ClearWorkingData()
{
    // Task records go first and the pools last. The indexes, identities and group lists in between
    // hold bare pointers to records in those pools, so none of them may outlive the pools'
    // ClearAll.
    ReleaseTasks();
    m_freeRing.Reset();
    m_processRing.Reset();
    m_outputRing.Reset();
    ClearQueues();
    m_sizeGroups.reset(new (std::nothrow) SCA_IdHashTable<tagSCA_DUP_SIZE*>);
    m_sizeIndex.Clear();
    m_crcIndex.Clear();
    m_sigIndex.Clear();
    m_loneCrcs.Clear();
    // Swapping with an empty temporary gives the memory back, where clear() could keep the buckets
    // or capacity of a large run. The map is keyed by the address of a file record, so an entry
    // left behind could be taken for a new record placed at the same address.
    std::unordered_map<const tagSCA_DUP_FILE*, Identity>().swap(m_identities);
    m_pathHash.ClearAll();
    std::vector<SCA_ULONG>().swap(m_dirIds);
    std::vector<const char*>().swap(m_dirPaths);
    std::vector<tagSCA_DUP_SIGNATURE*>().swap(m_dupGroups);
    if (m_pool)
        m_pool->ClearAll();
    m_namePool.ClearAll();
    m_groupPool.ClearAll();
    m_keptPools.clear();
    m_scanner.ClearWorkingData();
    return 1;
}

int SCA_DupManager::ClearAll()
{
    ClearWorkingData();
    ResetAll();
    return 1;
}

// Lengths are in bytes and change together with the type, for example 20 for type 1. An unknown
// type is reported, returns 0 and leaves the earlier pair in place.
int SCA_DupManager::SetSignatureType(SCA_ULONG type)
{
    SCA_ULONG length = 0;
    switch (type) {
    case 0: length = 32; break;
    case 1: length = 20; break;
    case 2: length = 16; break;
    case 5: length = 32; break;
    case 6: length = 64; break;
    case 7: length = 64; break;
    default: SCA_REPORT(SCA_LEVEL_ERROR, "Invalid signature type - %ld", static_cast<long>(type)); return 0;
    }
    m_signatureType = type;
    m_signatureLength = length;
    return 1;
}

// The same pairs as in SetSignatureType, reached by name; the two tables must agree. The match is
// exact and case-sensitive, so "sha256" is refused. Nothing is reported here, the caller does
// that.
int SCA_DupManager::SetSignatureTypeName(const char* name)
{
    static const struct {
        const char* name;
        SCA_ULONG type;
        SCA_ULONG length;
    } names[] = {{"MD5", 2, 16},    {"SHA1", 1, 20},    {"SHA256", 0, 32},
                 {"SHA512", 7, 64}, {"BLAKE2S", 5, 32}, {"BLAKE2B", 6, 64}};
    if (!name)
        return 0;
    for (const auto& n : names) {
        if (std::strcmp(n.name, name) == 0) {
            m_signatureType = n.type;
            m_signatureLength = n.length;
            return 1;
        }
    }
    return 0;
}

int SCA_DupManager::BuildProgressString(char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    SCA_ULONG files = m_report.GetDupFiles();
    int n = std::snprintf(buffer, size, "Duplicates: %ld File%s, ", static_cast<long>(files), files == 1 ? "" : "s");
    // snprintf returns the length it wanted, not what it wrote. With one file the text takes 20
    // characters: a buffer of 20 holds a cut text and the size is left out, one of 64 leaves 44
    // for it. Without this test the subtraction below could wrap around.
    if (n < 0 || static_cast<SCA_ULONG>(n) >= size)
        return 1;
    SCA_FormatSize(m_report.GetDiskSpace(), buffer + n, size - static_cast<SCA_ULONG>(n));
    return 1;
}

int SCA_DupManager::SetPerfMode(SCA_ULONG mode)
{
    SCA_ULONG fileDelay = 0;
    SCA_ULONG blockDelay = 0;
    SPP_GetPerfModeDelays(mode, &fileDelay, &blockDelay);
    // Init takes the same lock around its own choice of speed, so mode and delays come from one
    // source and never half from each.
    std::lock_guard<std::mutex> lock(m_perfLock);
    // ResetAll does not clear this, so the chosen mode also holds over the command's in later Init
    // calls.
    m_perfModeSet = true;
    m_perfMode = mode;
    m_blockDelay = blockDelay;
    m_scanner.SetFileDelay(fileDelay);
    return 1;
}

// Returns 1 with the run ready for StartProcess, or 0 with nothing started. Order matters: values
// of the command come first, then the user configuration fills what the command left empty, then
// m_settings overrides both.
int SCA_DupManager::Init(SCA_DupCommand* command)
{
    if (!command)
        return 0;
    ResetAll();

    // "Request Admin Scanning Permissions" asks for backup privileges, which
    // Linux does not have: what a scan may read is decided by the files' own
    // permissions and the user the search runs as.

    m_scanner.SetParams(m_settings);
    // From here on the copy is read and changed, including rules, excluded directories and input
    // names.
    if (!m_command.SetContent(command))
        return 0;
    m_maxDupSets = m_command.GetMaxDupFileSet();
    m_rules = m_command.GetSearchRules();
    // Put back to their defaults on each Init, because the settings of an earlier one may have
    // changed them. With a threshold of 1024, HashTypeFor gives a file of 1024 bytes type 4 (one
    // pass) and one of 1025 bytes type 2 (CRC first).
    m_length = 1024;
    m_crcThreshold = 1024;
    m_scanner.ClearAll();

    SetSignatureType(m_command.GetSignatureType());

    m_signatureMode = m_command.GetSignatureMode();
    m_sigThreshold = m_command.GetSigThreshold();
    {
        std::lock_guard<std::mutex> lock(m_perfLock);
        if (!m_perfModeSet) {
            m_perfMode = m_command.GetPerfMode();
            m_blockDelay = m_command.GetBlockDelay();
            m_scanner.SetFileDelay(m_command.GetFileDelay());
        }
    }
    m_blockPauses = 0;
    m_scanner.SetDirScanThreads(m_command.GetDirScanThreads());
    m_scanner.SetDirScanMode(m_command.GetDirScanMode());
    m_showUsers = m_command.GetShowUsers();
    m_canceled = 0;

    // The user's rules and excluded directories serve only when the command has none of its own;
    // the two lists are never merged.
    if (m_configUser) {
        SCA_SearchRuleList* userRules = m_configUser->GetRules();
        if (userRules->GetRuleCount() > 0 && m_rules->GetRuleCount() == 0)
            m_rules->SetContent(userRules);
        SCA_ConfigObj* userExcludes = m_configUser->GetExcludeDirs();
        if (userExcludes->GetFieldCount() > 0 && m_command.GetExcludeDirs()->GetFieldCount() == 0)
            m_command.GetExcludeDirs()->SetContent(userExcludes);
    }

    SCA_List<SCA_ULONG>* inputs = m_command.GetInputs();
    if (inputs->Count() == 0) {
        char shortName[SCA_PATH_SIZE];
        SCA_BuildShortName(m_command.GetName(), 40, shortName, sizeof(shortName));
        SCA_REPORT(SCA_LEVEL_ERROR, "%s - cannot start command, no input directories specified.",
                   SCA_ShownName(shortName).c_str());
        return 0;
    }

    // A rule the search cannot use whole (one loaded from an older store, a
    // list longer than its field) would make it act on part of the rule.
    std::string unusable;
    if (!m_command.CheckRules(&unusable)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot start %s.", unusable.c_str());
        return 0;
    }

    m_report.ClearAll();
    m_report.SetMaxDisplaySet(m_command.GetMaxDisplaySet());
    m_report.GetUserList()->AddUser("Unknown", nullptr);
    if (m_pool)
        m_pool->Init();

    // Each option is taken only when its field exists, so an absent one keeps the value set above.
    // A max_dup_set of 0 becomes 1.
    if (m_settings) {
        SCA_ULONG number = 0;
        if (m_settings->IsFieldExists("max_dup_set") && m_settings->GetField("max_dup_set", &number))
            m_maxDupSets = number < 1 ? 1 : number;
        if (m_settings->IsFieldExists("mtq2_min_length") && m_settings->GetField("mtq2_min_length", &number))
            m_crcThreshold = number;
        if (m_settings->IsFieldExists("l") && m_settings->GetField("l", &number))
            m_length = number;
        // An unknown name stops the run instead of falling back to the command's signature type.
        if (m_settings->IsFieldExists("signature_type")) {
            char name[SCA_PATH_SIZE] = {};
            m_settings->GetField("signature_type", name, sizeof(name));
            if (!SetSignatureTypeName(name)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Invalid signature type - %s", name);
                return 0;
            }
        }
    }

    // Loaded at the first share among the inputs and reused for the rest; a run without shares
    // never reads it.
    SCA_MountTable mounts;
    bool mountsLoaded = false;
    for (SCA_ListItem<SCA_ULONG>& item : *inputs) {
        // Expanded before the checks below, which must see the real path. When expansion fails or
        // gives an empty text, the name stays as it was.
        if (item.name && std::strchr(item.name, '%')) {
            char expanded[SCA_PATH_SIZE];
            if (SCA_ExpandEnvStrings(item.name, expanded, sizeof(expanded)) && expanded[0])
                item.SetName(expanded);
        }
        // A share is searched where it is mounted; one that is not mounted
        // cannot be searched, and the log says so in those words.
        bool unmountedShare = false;
        // The null outputs make this a mere test of whether the name has the form of a share.
        if (item.element == SCA_DUP_INPUT_DIR && SCA_MountTable::SplitSharePath(item.name, nullptr, nullptr, nullptr)) {
            if (!mountsLoaded) {
                mounts.Load();
                mountsLoaded = true;
            }
            std::string directory;
            if (mounts.ResolveSharePath(item.name, &directory, nullptr))
                item.SetName(directory.c_str());
            else
                unmountedShare = true;
        }
        // One missing directory stops the whole run, even when other inputs exist. Inputs of other
        // kinds are not checked here.
        if (item.element == SCA_DUP_INPUT_DIR && !SCA_IsPathExists(item.name)) {
            char shortPath[SCA_PATH_SIZE];
            SCA_BuildShortName(item.name ? item.name : "", 250, shortPath, sizeof(shortPath));
            if (unmountedShare) {
                m_processLog.AddError(shortPath, "Network Share Is Not Mounted");
                SCA_REPORT(SCA_LEVEL_ERROR, "Network share is not mounted - %s", SCA_ShownName(item.name).c_str());
            } else {
                m_processLog.AddError(shortPath, "Directory Does Not Exist");
                SCA_REPORT(SCA_LEVEL_ERROR, "Directory does not exist - %s", SCA_ShownName(item.name).c_str());
            }
            return 0;
        }
    }
    // Must follow the loop, which rewrites names in the list to expanded and mounted paths.
    if (!m_scanner.AddInputs(inputs))
        return 0;

    // Emptied first, so that directories left out of an earlier run do not carry over.
    SCA_ExcludeDirs* excludes = m_scanner.GetExcludeDirs();
    excludes->ClearAll();
    if (SCA_ExcludeDirs::HasOptionDirs(m_settings)) {
        // The directories the run was told to leave out take the place of
        // the command's: a search never runs with fewer than were asked, so
        // one that cannot be left out stops it.
        std::vector<std::string> dirs;
        std::vector<SCA_ExcludeDirs::OptionProblem> problems;
        if (!SCA_ExcludeDirs::ReadOptionDirs(m_settings, &dirs, &problems)) {
            for (const SCA_ExcludeDirs::OptionProblem& p : problems) {
                char shortPath[SCA_PATH_SIZE];
                SCA_BuildShortName(p.path.c_str(), 250, shortPath, sizeof(shortPath));
                m_processLog.AddError(shortPath, p.why);
                SCA_REPORT(SCA_LEVEL_ERROR, "%s - %s", p.why, SCA_ShownName(p.path).c_str());
            }
            return 0;
        }
        for (const std::string& dir : dirs)
            if (!excludes->AddExcludeDir(dir.c_str()))
                return 0;
    } else {
        excludes->AddExcludeDirs(m_command.GetExcludeDirs());
    }

    m_rules->Init(m_config, m_configUser, m_settings);

    // The stream count sets both the workers and the backlog below: 1 or 2 streams give a backlog
    // of 8, 3 give 12.
    m_processor.SetWorkerCount(m_command.GetStreamCount());
    // Four tasks a worker keep each busy between two passes of the engine
    // and let a worker take several at once, whose system calls then go to
    // the kernel together.
    m_processBacklog = std::max<SCA_ULONG>(8, 4 * m_command.GetStreamCount());
    // Records circle through the rings: the scanner takes free ones and delivers them to the
    // output ring, and the workers take from the processing ring and deliver to the same output
    // ring. The engine's thread closes the circle from there to the processing or free ring.
    m_scanner.SetCommand(&m_command);
    m_scanner.SetInputQueue(&m_freeRing);
    m_scanner.SetOutputQueue(&m_outputRing);
    m_processor.SetInputQueue(&m_processRing);
    m_processor.SetOutputQueue(&m_outputRing);

    // Records of an earlier Init that never ran are replaced.
    ReleaseTasks();
    if (!AllocTasks())
        return 0;
    // Counts successful preparations only; every failure above returns before it.
    ++m_runNumber;
    return 1;
}
