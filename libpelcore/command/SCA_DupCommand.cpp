/*
 * Keeps the settings, inputs, removal actions and last-search figures of a duplicate search, and
 * moves them to and from a config tree. Write and Deserialize mirror each other by field name, and
 * SetContent and Clone copy through that form. The command owns its actions: m_actions holds plain
 * pointers keyed by action id, so code that drops an item must also delete the object, and
 * m_nextActionId has to stay above the ids in use. TextsFit tests a tree against the fixed text
 * buffers, while CheckSettings tests a filled command; both can report a reason and change
 * nothing.
 */
#include "SCA_DupCommand.h"

#include "SCA_ConfigSink.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_KorvetText.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SysDirs.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SPP_CfgFields.h"
#include "SPP_ConfigUser.h"
#include "SPP_ReportSaveName.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

namespace {

// A text read into its room: a cut is named to a door that reads a whole
// file (a restore, an import), as the other readers of the file name theirs.
void ReadText(SCA_ConfigObj* obj, const char* name, char* buffer, SCA_ULONG size)
{
    if (!obj->GetField(name, buffer, size))
        return;
    const char* whole = obj->GetFieldText(name);
    // The second argument is true when the text fits with its ending zero; a text of size bytes or
    // more counts as cut.
    SPP_TextsCut::Note(name, !whole || std::strlen(whole) < size);
}

// The system directories a new command leaves out.
const SCA_ULONG kSysDirs[] = {SCA_SYSDIR_PROC, SCA_SYSDIR_SYS, SCA_SYSDIR_DEV, SCA_SYSDIR_RUN};

// Default of the report history when the command has no user configuration.
constexpr SCA_ULONG kDefaultReportHistory = 100;

int IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The server of a share path: the text between the two leading separators
// and the next one. 0 when there is none.
int GetShareServer(const char* path, char* buffer, SCA_ULONG size)
{
    if (!SCA_DupCommand::IsSharePath(path))
        return 0;
    const char* start = path + 2;
    // For "//nas/media" the scan starts at the n and stops at the next slash, which gives "nas"
    // with length 3.
    const char* end = start;
    while (*end && !IsSeparator(*end))
        ++end;
    std::size_t len = static_cast<std::size_t>(end - start);
    // An empty server, as in "///x", or a name without room for its ending zero is refused, not
    // shortened, because a cut name could be taken for another server. The buffer is then left
    // untouched.
    if (len == 0 || len >= size)
        return 0;
    std::memcpy(buffer, start, len);
    buffer[len] = 0;
    return 1;
}

} // namespace

SCA_DupCommand::SCA_DupCommand(SPP_ConfigUser* user) : SPP_Command(user), m_sendReportOptions(9, 615, 64)
{
    // The status turns to 1 only after the defaults are in place; Clone tests it before using a
    // new command.
    m_status = 0;
    ResetAll();
    m_status = 1;
}

SCA_DupCommand::~SCA_DupCommand()
{
    // The list holds plain pointers, so its own destruction would not free the actions; ClearAll
    // deletes them.
    ClearAll();
}

const char* SCA_DupCommand::GetPerfModeName(SCA_ULONG mode)
{
    switch (mode) {
    case 0: return "FULL";
    case 1: return "MEDIUM";
    case 2: return "LOW";
    default: return "INV";
    }
}

const char* SCA_DupCommand::GetActionsModeName() const
{
    switch (m_actionsMode) {
    case SCA_DUP_ACTIONS_SELECT: return "SELECT";
    case SCA_DUP_ACTIONS_EXECUTE: return "EXECUTE";
    default: return "INV";
    }
}

int SCA_DupCommand::IsSharePath(const char* path)
{
    // The order of the tests matters: a null path stops at the first, and path[1] is read only
    // when path[0] is a separator, so an empty string is not read past its end.
    return path && IsSeparator(path[0]) && IsSeparator(path[1]) ? 1 : 0;
}

std::string SCA_DupCommand::CanonicalInput(const char* path)
{
    if (!path || !*path)
        return {};
    // A share is written with either separator; on this machine's own file
    // system a backslash is part of a name ("x\\y" is one directory).
    if (IsSharePath(path))
        return SCA_NormalizePath(path, 1);
    if (path[0] == '/')
        return SCA_NormalizeLocalPath(path, 1);
    char cwd[SCA_PATH_SIZE];
    // Without a working directory there is nothing to join to, so the relative path is normalized
    // by itself.
    if (!::getcwd(cwd, sizeof(cwd)))
        return SCA_NormalizeLocalPath(path, 1);
    // A relative input is tied to the directory it was given in: "pics" entered in /home/data
    // means /home/data/pics, even if the command runs from elsewhere later.
    return SCA_NormalizeLocalPath(SCA_JoinPath(cwd, path), 1);
}

int SCA_DupCommand::ResetAll()
{
    SPP_ConfigUser* user = GetUserConfig();
    m_maxDupFileSet = 10000;
    m_maxDisplaySet = 10000;
    m_signatureType = 0;
    m_signatureMode = 0;
    m_sigThreshold = 100;
    m_lastTaskId = SCA_NONE;
    m_lastReportId = SCA_NONE;
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_dupFiles = 0;
    m_dupSpace = 0;
    m_lastSearchDate[0] = 0;
    m_lastSearchTime[0] = 0;
    m_showUsers = 0;
    // The user configuration may be null, so its limit is used only when there is one.
    m_reportHistory = user ? user->GetMaxReportFiles() : kDefaultReportHistory;
    SetReportTitle("Duplicate Files Report");
    SetHostName("AUTO-SELECT");
    m_saveReport = 0;
    m_saveReportFormat = SPP_REPORT_PDF;
    m_saveReportMode = 0;
    m_saveReportFile[0] = 0;
    m_sendReport = 0;
    m_sendReportFormat = SPP_REPORT_PDF;
    m_sendReportMode = 0;
    m_sendReportAddress[0] = 0;
    m_perfMode = 0;
    m_fileDelay = 0;
    m_blockDelay = 0;
    m_dirScanThreads = 1;
    m_dirScanMode = 0;
    m_streamCount = 2;
    m_actionsMode = SCA_DUP_ACTIONS_SELECT;
    // Zero fits only an empty action list, as in the constructor: this method does not delete
    // actions, and AddAction uses the counter as the next key.
    m_nextActionId = 0;

    SCA_ConfigObj* exclude = GetExcludeDirs();
    // Emptied first, so directories excluded earlier do not survive the reset.
    exclude->Clear();
    for (SCA_ULONG code : kSysDirs) {
        char dir[SCA_PATH_SIZE];
        // The path is the field's name and its text stays empty. A code that yields no directory
        // is skipped, and two codes that give the same path add it once.
        if (SCA_GetSysDirectory(code, dir, sizeof(dir)) && !exclude->IsFieldExists(dir))
            exclude->AddField(dir, "", 0);
    }
    return 1;
}

void SCA_DupCommand::DeleteActions()
{
    for (SCA_ListItem<SCA_DupAction*>& item : m_actions) {
        delete item.element;
        // Cleared so that the list holds no pointer to a deleted action in the time before Clear
        // runs.
        item.element = nullptr;
    }
    m_actions.Clear();
}

int SCA_DupCommand::ClearAll()
{
    // The base part is cleared first, then the inputs and actions of this class. Plain settings
    // such as the report title and the last-search figures keep their values; ResetAll is what
    // puts those back to defaults.
    SPP_Command::ClearAll();
    m_inputs.Clear();
    DeleteActions();
    m_nextActionId = 0;
    return 1;
}

void SCA_DupCommand::SetPerfMode(SCA_ULONG mode)
{
    m_perfMode = mode;
    // Choosing a mode overwrites both delays, so a delay of one's own has to be set afterwards.
    // Deserialize assigns the three members separately, which keeps a stored delay that differs
    // from the mode's.
    SPP_GetPerfModeDelays(mode, &m_fileDelay, &m_blockDelay);
}

void SCA_DupCommand::SetLastSearchDate(const char* text)
{
    sca_set_record_text(m_lastSearchDate, sizeof(m_lastSearchDate), text);
}

void SCA_DupCommand::SetLastSearchTime(const char* text)
{
    sca_set_record_text(m_lastSearchTime, sizeof(m_lastSearchTime), text);
}

void SCA_DupCommand::SetReportTitle(const char* text)
{
    sca_set_record_text(m_reportTitle, sizeof(m_reportTitle), text);
}

void SCA_DupCommand::SetHostName(const char* text)
{
    sca_set_record_text(m_hostName, sizeof(m_hostName), text);
}

void SCA_DupCommand::SetSaveReportFile(const char* text)
{
    sca_set_record_text(m_saveReportFile, sizeof(m_saveReportFile), text);
}

void SCA_DupCommand::SetSendReportAddress(const char* text)
{
    sca_set_record_text(m_sendReportAddress, sizeof(m_sendReportAddress), text);
}

int SCA_DupCommand::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_ConfigTreeSink sink(obj);
    return Write(sink);
}

int SCA_DupCommand::Write(SCA_ConfigSink& sink)
{
    // The common command fields come first, and nothing of this class is written if they fail.
    if (!WriteCommon(sink))
        return 0;
    sink.Ulong("MaxDupFileSet", m_maxDupFileSet);
    sink.Ulong("MaxDisplaySet", m_maxDisplaySet);
    sink.Ulong("SignatureType", m_signatureType);
    sink.Ulong("SignatureMode", m_signatureMode);
    sink.Ulong("SigThreshold", m_sigThreshold);
    sink.Ulong("DirScanThreads", m_dirScanThreads);
    sink.Ulong("DirScanMode", m_dirScanMode);
    sink.Ulong("StreamCount", m_streamCount);
    sink.Ulong("PerfMode", m_perfMode);
    sink.Ulong("FileDelay", m_fileDelay);
    sink.Ulong("BlockDelay", m_blockDelay);
    sink.Long("ShowUsers", m_showUsers);
    sink.Text("ReportTitle", m_reportTitle);
    sink.Text("HostName", m_hostName);
    sink.Ulong("ActionsMode", m_actionsMode);
    sink.Ulong("ReportHistory", m_reportHistory);
    sink.Ulong("LastReportId", m_lastReportId);
    sink.Text("LastSearchDate", m_lastSearchDate);
    sink.Text("LastSearchTime", m_lastSearchTime);
    sink.Ulong("TotalFiles", m_totalFiles);
    sink.Uint64("TotalSpace", m_totalSpace);
    sink.Ulong("DupFiles", m_dupFiles);
    sink.Uint64("DupSpace", m_dupSpace);
    sink.Long("SaveReport", m_saveReport);
    sink.Ulong("SaveReportFormat", m_saveReportFormat);
    sink.Ulong("SaveReportMode", m_saveReportMode);
    sink.Text("SaveReportFile", m_saveReportFile);
    sink.Long("SendReport", m_sendReport);
    sink.Ulong("SendReportFormat", m_sendReportFormat);
    sink.Ulong("SendReportMode", m_sendReportMode);
    sink.Text("SendReportAddress", m_sendReportAddress);
    // The mail options use the name "SendReport", as the flag above does. The readers differ in
    // the type they ask for: Deserialize reads a number for the flag, and TextsFit asks for a
    // child object.
    m_sendReportOptions.Write(sink, "SendReport");
    if (!WriteInputs(sink, &m_inputs) || !sink.Begin("ActionList"))
        return 0;
    for (SCA_ListItem<SCA_DupAction*>& item : m_actions) {
        char name[16];
        // Each action becomes a child named by its id, such as "3". Deserialize ignores that name
        // and takes the id from the "ActionId" field inside.
        std::snprintf(name, sizeof(name), SCA_FMT_L, static_cast<SCA_LONG>(item.element->GetActionId()));
        if (!sink.Begin(name) || !item.element->Write(sink) || !sink.End())
            return 0;
    }
    return sink.End();
}

int SCA_DupCommand::Deserialize(SCA_ConfigObj* obj)
{
    // The old inputs and actions are gone before anything is read, so a result of 0 can leave the
    // command partly filled. Clone throws such a copy away.
    ClearAll();
    if (!SPP_Command::Deserialize(obj))
        return 0;
    // A go-between for the on/off members: each is assigned only when its field was read, so a
    // missing field keeps the earlier value.
    SCA_LONG flag = 0;
    obj->GetField("MaxDupFileSet", &m_maxDupFileSet);
    obj->GetField("MaxDisplaySet", &m_maxDisplaySet);
    obj->GetField("SignatureType", &m_signatureType);
    obj->GetField("SignatureMode", &m_signatureMode);
    obj->GetField("SigThreshold", &m_sigThreshold);
    obj->GetField("DirScanThreads", &m_dirScanThreads);
    obj->GetField("DirScanMode", &m_dirScanMode);
    obj->GetField("StreamCount", &m_streamCount);
    obj->GetField("PerfMode", &m_perfMode);
    obj->GetField("FileDelay", &m_fileDelay);
    obj->GetField("BlockDelay", &m_blockDelay);
    if (obj->GetField("ShowUsers", &flag))
        m_showUsers = flag;
    ReadText(obj, "ReportTitle", m_reportTitle, sizeof(m_reportTitle));
    ReadText(obj, "HostName", m_hostName, sizeof(m_hostName));
    obj->GetField("ActionsMode", &m_actionsMode);
    obj->GetField("ReportHistory", &m_reportHistory);
    obj->GetField("LastReportId", &m_lastReportId);
    ReadText(obj, "LastSearchDate", m_lastSearchDate, sizeof(m_lastSearchDate));
    ReadText(obj, "LastSearchTime", m_lastSearchTime, sizeof(m_lastSearchTime));
    obj->GetField("TotalFiles", &m_totalFiles);
    obj->GetField("TotalSpace", &m_totalSpace);
    obj->GetField("DupFiles", &m_dupFiles);
    obj->GetField("DupSpace", &m_dupSpace);
    if (obj->GetField("SaveReport", &flag))
        m_saveReport = flag;
    obj->GetField("SaveReportFormat", &m_saveReportFormat);
    obj->GetField("SaveReportMode", &m_saveReportMode);
    // The save path is read with the room it was written with.
    ReadText(obj, "SaveReportFile", m_saveReportFile, sizeof(m_saveReportFile));
    if (obj->GetField("SendReport", &flag))
        m_sendReport = flag;
    obj->GetField("SendReportFormat", &m_sendReportFormat);
    obj->GetField("SendReportMode", &m_sendReportMode);
    ReadText(obj, "SendReportAddress", m_sendReportAddress, sizeof(m_sendReportAddress));
    m_sendReportOptions.Deserialize(obj, "SendReport");
    if (!DeserializeInputs(obj, &m_inputs))
        return 0;

    SCA_ConfigObj* list = nullptr;
    // A tree without "ActionList" is valid and gives a command with no actions, since ClearAll has
    // already removed the old ones.
    if (!obj->GetField("ActionList", &list))
        return 1;
    DeleteActions();
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        std::unique_ptr<SCA_DupAction> action(new (std::nothrow) SCA_DupAction(GetUserConfig()));
        if (!action || !action->GetStatus()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create dup action object");
            return 0;
        }
        if (!action->Deserialize(static_cast<SCA_ConfigObj*>(f)))
            return 0;
        // Ids find actions: one stored twice (or the none value) gets a new one.
        SCA_ULONG id = action->GetActionId();
        if (id == SCA_NONE || m_actions.GetListItem(id)) {
            // The counter is above the ids loaded so far, so it is free. Stored ids 0, 5, 5 load
            // as 0, 5, 6: after the first 5 the counter is 6, the second 5 takes it, and the
            // counter moves to 7.
            id = m_nextActionId;
            action->SetActionId(id);
        }
        if (!m_actions.AddItemToTail(action.get(), id))
            return 0;
        // Ownership passes to the list only once the item is in it; on the failure path above, the
        // unique_ptr still frees the action.
        action.release();
        if (id + 1 > m_nextActionId)
            m_nextActionId = id + 1;
    }
    return 1;
}

namespace {

// The texts of one object kept in rooms of fixed bytes, and those rooms
// (each holds its bytes and an ending zero).
struct TextRoom {
    const char* field;
    std::size_t room;
};

bool FieldsFit(SCA_ConfigObj* obj, const char* owner, std::initializer_list<TextRoom> rooms, std::string* why)
{
    for (const TextRoom& r : rooms) {
        std::string text;
        // Read into a std::string, so the full length is seen and not what a buffer would hold.
        // The room includes the ending zero: with a room of 64, a text of 63 bytes passes and one
        // of 64 fails. A missing field passes.
        if (!obj->GetField(r.field, &text) || text.size() < r.room)
            continue;
        if (why)
            *why = std::string(owner) + r.field + " is " + std::to_string(text.size()) + " bytes, over its bound of " +
                   std::to_string(r.room - 1) + " bytes";
        return false;
    }
    return true;
}

} // namespace

bool SCA_DupCommand::TextsFit(SCA_ConfigObj* obj, std::string* why)
{
    if (!obj)
        return true;
    // These rooms have to agree with the buffers Deserialize fills. When a member's size changes,
    // or a new fixed text is stored, this table has to follow, or texts that would be cut pass the
    // check.
    if (!FieldsFit(obj, "",
                   {{"Name", SCA_NAME_SIZE},
                    {"Shortcut", SCA_NAME_SIZE},
                    {"ReportTitle", SCA_NAME_SIZE},
                    {"HostName", SCA_NAME_SIZE},
                    {"LastSearchDate", SCA_DATE_SIZE},
                    {"LastSearchTime", SCA_DATE_SIZE},
                    {"SaveReportFile", SCA_PATH_SIZE},
                    {"SendReportAddress", SCA_NAME_SIZE}},
                   why))
        return false;
    SCA_ConfigObj* mail = nullptr;
    if (obj->GetField("SendReport", &mail) && !FieldsFit(mail, "SendReport/", {{"Subject", SCA_NAME_SIZE}}, why))
        return false;
    // The search rules and each action's selection rules.
    if (!SCA_SearchRule::NamesFit(obj, why))
        return false;
    SCA_ConfigObj* list = nullptr;
    if (!obj->GetField("ActionList", &list))
        return true;
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        // The prefix tells the user which action is meant, as in "ActionList/3/ActionValue is
        // ...".
        const std::string owner = "ActionList/" + SCA_ShownName(f->GetName()) + "/";
        if (!FieldsFit(static_cast<SCA_ConfigObj*>(f), owner.c_str(),
                       {{"OriginalLocation", SCA_PATH_SIZE}, {"ActionValue", SCA_PATH_SIZE}}, why))
            return false;
    }
    return true;
}

int SCA_DupCommand::SetContent(SCA_DupCommand* other)
{
    if (!other)
        return 0;
    // Everything goes into a separate tree before Deserialize clears this command, so other may be
    // the command itself.
    SCA_ConfigObj tmp("Command");
    if (!other->Serialize(&tmp))
        return 0;
    return Deserialize(&tmp);
}

SCA_DupCommand* SCA_DupCommand::Clone()
{
    std::unique_ptr<SCA_DupCommand> copy(new (std::nothrow) SCA_DupCommand(GetUserConfig()));
    if (!copy || !copy->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create command object");
        return nullptr;
    }
    // The copy takes over the last-search figures as well, because Write stores them with the
    // settings. The caller owns the returned command.
    if (!copy->SetContent(this))
        return nullptr;
    return copy.release();
}

const std::vector<std::string>& SCA_DupCommand::RunStateFields()
{
    // The names must be spelled as Write spells them. The list is static, so the returned
    // reference stays valid after the call.
    static const std::vector<std::string> fields = {"LastReportId", "LastSearchDate", "LastSearchTime", "TotalFiles",
                                                    "TotalSpace",   "DupFiles",       "DupSpace"};
    return fields;
}

int SCA_DupCommand::UpdateScanTaskData(SCA_ULONG taskId)
{
    // Meant for the start of a scan: the totals restart at zero and the date and time are those of
    // this call, so calling it after results are set would wipe them. m_lastReportId stays as it
    // was.
    m_lastTaskId = taskId;
    m_dupFiles = 0;
    m_dupSpace = 0;
    m_totalFiles = 0;
    m_totalSpace = 0;
    SCA_GetDateString(m_lastSearchDate, sizeof(m_lastSearchDate));
    SCA_GetTimeString(m_lastSearchTime, sizeof(m_lastSearchTime));
    return 1;
}

int SCA_DupCommand::AddInput(SCA_ULONG type, const char* path)
{
    // The list keeps the type as the element and the path as the item's name, which is why the
    // loops below read item.name. A null path is refused.
    return path ? m_inputs.AddItemToTail(type, path) : 0;
}

int SCA_DupCommand::AddInputDir(const char* path)
{
    // A directory already in the list counts as success and is not added twice.
    if (IsInputExists(&m_inputs, SCA_DUP_INPUT_DIR, path))
        return 1;
    return AddInput(SCA_DUP_INPUT_DIR, path);
}

int SCA_DupCommand::SetInputDirs(SCA_List<SCA_ULONG>* dirs)
{
    // This drops file inputs too, not only directories, and a null list simply leaves the command
    // without inputs. The list passed in must not be m_inputs, which is emptied before dirs is
    // read.
    m_inputs.Clear();
    if (!dirs)
        return 1;
    for (SCA_ListItem<SCA_ULONG>& item : *dirs)
        if (!AddInputDir(item.name))
            return 0;
    return 1;
}

int SCA_DupCommand::IncludesNetworkLocations()
{
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs)
        if (IsSharePath(item.name))
            return 1;
    return 0;
}

int SCA_DupCommand::AnalyzeCommandInputs(SCA_ConfigObj* servers, SCA_ULONG* shares, SCA_ULONG* disks, SCA_ULONG* dirs,
                                         SCA_ULONG* files)
{
    if (m_inputs.Count() == 0)
        return 0;
    // Counted in locals and handed out only at the end, so a failure leaves the caller's counters
    // unchanged. The servers object may already have received entries by then.
    SCA_ULONG nShares = 0, nDisks = 0, nDirs = 0, nFiles = 0;
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs) {
        const char* path = item.name ? item.name : "";
        // Files are sorted out first, so a file on a share counts only as a file and its server is
        // not recorded.
        if (item.element == SCA_DUP_INPUT_FILE) {
            ++nFiles;
            continue;
        }
        if (item.element != SCA_DUP_INPUT_DIR) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommand::AnalyzeCommandInputs: invalid input type - " SCA_FMT_UL,
                       item.element);
            return 0;
        }
        if (IsSharePath(path)) {
            ++nShares;
            char server[SCA_NAME_SIZE];
            // A share whose server name cannot be read still counts as a share but adds no server,
            // so the servers can add up to fewer than the shares.
            if (servers && GetShareServer(path, server, sizeof(server))) {
                SCA_ULONG count = 0;
                // Each server's field holds its number of shares: //nas/a, //nas/b and //box/c
                // give nas 2 and box 1.
                int ok = servers->GetField(server, &count) ? servers->SetField(server, count + 1)
                                                           : servers->AddField(server, static_cast<SCA_ULONG>(1));
                if (!ok) {
                    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommand::AnalyzeCommandInputs: cannot add server field");
                    return 0;
                }
            }
        } else if (SCA_IsDiskRoot(path)) {
            ++nDisks;
        } else {
            ++nDirs;
        }
    }
    if (shares)
        *shares = nShares;
    if (disks)
        *disks = nDisks;
    if (dirs)
        *dirs = nDirs;
    if (files)
        *files = nFiles;
    return 1;
}

int SCA_DupCommand::GuessCommandName(char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    const char* fallback = "Search Duplicate Files";
    SCA_ConfigObj servers("Servers");
    SCA_ULONG shares = 0, disks = 0, dirs = 0, files = 0;
    std::string name;
    char part[SCA_NAME_SIZE + 64];
    // Fails for a command without inputs or with an unknown input type; both get the general name.
    if (!AnalyzeCommandInputs(&servers, &shares, &disks, &dirs, &files)) {
        name = fallback;
    } else if (dirs || files) {
        // Directories or files decide the name even when disks or shares are present. Two
        // directories and one file give "Search 2 Directories, 1 File".
        name = "Search ";
        if (dirs) {
            std::snprintf(part, sizeof(part), SCA_FMT_UL " Director%s", dirs, dirs == 1 ? "y" : "ies");
            name += part;
        }
        if (files) {
            std::snprintf(part, sizeof(part), "%s" SCA_FMT_UL " File%s", dirs ? ", " : "", files,
                          files == 1 ? "" : "s");
            name += part;
        }
    } else if (disks) {
        // Disks mixed with shares have no short wording of their own, so the general name is used.
        if (shares) {
            name = fallback;
        } else {
            std::snprintf(part, sizeof(part), "Search " SCA_FMT_UL " Disk%s", disks, disks == 1 ? "" : "s");
            name = part;
        }
    } else {
        // Only shares are left here, so the name depends on how many servers they belong to.
        SCA_ULONG serverCount = servers.GetFieldCount();
        SCA_Field* first = servers.GetHead();
        // Several shares of one server are named after it: //nas/a and //nas/b give "Search NAS".
        if (shares > 1 && serverCount == 1 && first) {
            std::string upper = SCA_ToUpper(first->GetName());
            name = "Search " + upper;
        } else if (shares == 1 && serverCount == 1) {
            // The other counts are zero and there is one share, so the head of the input list is
            // that share.
            const char* path = m_inputs.GetHead() && m_inputs.GetHead()->name ? m_inputs.GetHead()->name : "";
            name = std::string("Search Share ") + path;
        } else if (shares > 1 && serverCount > 1) {
            std::snprintf(part, sizeof(part), "Search " SCA_FMT_UL " Share%s", shares, shares == 1 ? "" : "s");
            name = part;
        } else {
            // Reached when no server name could be read from the shares.
            name = fallback;
        }
    }
    sca_set_record_text(buffer, size, name.c_str());
    return 1;
}

int SCA_DupCommand::AddAction(SCA_DupAction** action)
{
    std::unique_ptr<SCA_DupAction> a(new (std::nothrow) SCA_DupAction(GetUserConfig()));
    if (!a || !a->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create dup action");
        return 0;
    }
    a->SetActionId(m_nextActionId);
    if (!m_actions.AddItemToTail(a.get(), m_nextActionId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create dup action");
        return 0;
    }
    // The counter moves only after the list accepted the action. Deleting an action does not move
    // it back: with ids 0 to 2, deleting 2 still makes the next one 3, so an id someone holds does
    // not come to mean another action while the list lives on.
    ++m_nextActionId;
    // The pointer is lent: the command keeps ownership, and it is valid until the action is
    // deleted or the command is cleared or loaded again.
    if (action)
        *action = a.get();
    a.release();
    return 1;
}

int SCA_DupCommand::DeleteAction(SCA_ULONG actionId)
{
    SCA_DupAction* a = nullptr;
    // The list gives up its item and hands back the pointer, which this method then has to delete.
    if (!m_actions.DeleteItem(actionId, &a)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid action id - " SCA_FMT_L, static_cast<SCA_LONG>(actionId));
        return 0;
    }
    delete a;
    return 1;
}

int SCA_DupCommand::GetAction(SCA_ULONG actionId, SCA_DupAction** action)
{
    return m_actions.GetItem(actionId, action);
}

int SCA_DupCommand::CheckSettings(std::string* reason)
{
    // The rules are checked first, so their reason is the one reported when the save name is bad
    // too.
    if (!CheckRules(reason))
        return 0;
    std::string why;
    // The save name matters only while saving is on; an unusable name left in a command that does
    // not save is accepted.
    if (GetSaveReport() && !SPP_CheckCommandSaveName(GetSaveReportFormat(), GetSaveReportFile(), &why)) {
        if (reason)
            *reason = "search command '" + SCA_ShownText(GetName()) + "': its report cannot be saved to " +
                      SCA_ShownText(GetSaveReportFile()) + ": " + why;
        return 0;
    }
    return 1;
}

int SCA_DupCommand::CheckRules(std::string* reason)
{
    // A local text takes the reason because the caller's may be null. The check stops at the first
    // bad rule, with the command's own search rules before those of the actions.
    std::string why;
    if (!GetSearchRules()->CheckRules(&why)) {
        if (reason)
            *reason = "search command '" + SCA_ShownName(GetName()) + "': " + why;
        return 0;
    }
    SCA_ULONG place = 0;
    for (SCA_ListItem<SCA_DupAction*>& item : m_actions) {
        // The message gives the position in the list, counted from 1, not the action id: an action
        // with id 5 that stands first is "removal action 1".
        ++place;
        if (item.element && !item.element->GetSelectRules()->CheckRules(&why)) {
            if (reason)
                *reason = "search command '" + SCA_ShownName(GetName()) + "', removal action " + std::to_string(place) +
                          ": " + why;
            return 0;
        }
    }
    return 1;
}
