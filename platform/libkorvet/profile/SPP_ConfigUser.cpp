/*
 * Holds one user's settings in fixed members, lists and small configuration trees, and moves them
 * to and from a configuration object. The constructor fills in defaults; Init chooses the
 * profile's file name and fills them in again, so it has to run before Deserialize or the loaded
 * values are lost. Saving takes two steps: Serialize fills a configuration object, and
 * SaveConfigObj writes that object to the chosen file. Sections are matched by name, so Serialize,
 * Deserialize and, for sealed secrets, FindSealed must agree on the names.
 */
#include "SPP_ConfigUser.h"

#include "SCA_DataRoot.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Tags that name a picture's EXIF fields in file categories.
const struct {
    const char* name;
    // Tag number from the EXIF standard, written in decimal: DateTimeOriginal is 36867, which the
    // standard lists as 0x9003.
    SCA_ULONG tag;
} kExifTags[] = {
    {"ImageWidth", 256},
    {"ImageLength", 257},
    {"Make", 271},
    {"Model", 272},
    {"Orientation", 274},
    {"Software", 305},
    {"DateTime", 306},
    {"Artist", 315},
    {"Copyright", 33432},
    {"ExposureTime", 33434},
    {"FNumber", 33437},
    {"ISOSpeedRatings", 34855},
    {"DateTimeOriginal", 36867},
    {"DateTimeDigitized", 36868},
    {"FocalLength", 37386},
};

// Init puts the name into a file path, so only ASCII letters, digits, '_' and '-' pass; a '/' or
// '.' could lead to another file. An empty name passes, as does one of 64 characters, while 65 is
// refused.
int IsPlainProfile(const char* profile)
{
    for (const char* p = profile; *p; ++p) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return 0;
    }
    return std::strlen(profile) <= 64 ? 1 : 0;
}

int CopyChild(SCA_ConfigObj* parent, const char* name, SCA_ConfigObj* from)
{
    SCA_ConfigObj* child = parent->AddConfigObj(name);
    return child && child->SetContent(from);
}

} // namespace

SPP_ConfigUser::SPP_ConfigUser(SPP_Config* config, SCA_ConfigObj* settings) : m_config(config), m_settings(settings)
{
    // The defaults read the product type, ports and account through m_config, which the
    // initializer list has already set.
    InitBaseDefaults();
    m_status = 1;
}

SPP_ConfigUser::~SPP_ConfigUser()
{
    ClearShortcuts();
    spp_clear_list(m_pluginList);
    // The password members are overwritten before their memory is given back. A new password
    // member needs its own wipe here.
    SCA_Wipe(m_emailPassword);
    SCA_Wipe(m_odbcPassword);
    SCA_Wipe(m_serverPassword);
    SCA_Wipe(m_connectPassword);
    SCA_Wipe(m_netScanPassword);
}

// Puts the settings back to their starting values, not just the scalar ones: rules, users, network
// disks, plug-ins and statistics are emptied too. The configuration file name is left alone, which
// lets Init set it first. Without m_config the built-in account and the server product's ports are
// used.
void SPP_ConfigUser::InitBaseDefaults()
{
    std::string root = SCA_GetDataRootPath();
    // Without a data root the log directories stay empty instead of becoming "/logs" at the top of
    // the file system.
    std::string logs = root.empty() ? std::string() : root + "/logs";
    SCA_ULONG productType = GetProductType();
    const char* user = m_config ? m_config->GetDefaultUserName() : SPP_BUILTIN_USER_NAME;
    const char* password = m_config ? m_config->GetDefaultPassword() : SPP_BUILTIN_PASSWORD;
    SCA_USHORT controlPort = m_config ? m_config->GetControlPort() : SPP_GetControlPort(SPP_PRODUCT_SERVER);
    SCA_USHORT webPort = m_config ? m_config->GetWebAccessPort() : SPP_GetWebAccessPort(SPP_PRODUCT_SERVER);

    m_firstStart = 1;
    m_startCount = 0;
    m_saveTime = 0;
    sca_set_record_text(m_savedProductVersion, SPP_PRODUCT_VERSION);
    m_maxLogMessage = 1000;
    m_errorMode = 0;
    m_debugLevel = 0;
    m_checkFreeMemory = 0;
    m_minFreeMemory = 256;
    m_checkDiskSpace = 0;
    m_minDiskSpace = 1024;
    m_maxTotalErrors = 1000;
    m_maxConsErrors = 100;
    m_maxBatchTasks = 4;
    m_maxActiveTasks = 2;
    m_connectMode = 0;
    m_proxyServer[0] = 0;
    m_proxyPort = 8080;
    m_defaultFont[0] = 0;
    m_captionFont[0] = 0;
    m_enableEmail = 0;
    m_emailServer[0] = 0;
    m_emailServerPort = 25;
    m_emailAccount[0] = 0;
    m_emailPassword[0] = 0;
    m_emailAddress[0] = 0;
    m_emailConnectMode = 0;
    m_emailSecureConnect = 0;
    m_emailLogin = 0;
    m_enableOdbc = 0;
    m_odbcDataSource[0] = 0;
    m_odbcUser[0] = 0;
    m_odbcPassword[0] = 0;
    m_maxReportFiles = 100;
    m_maxReportsInDatabase = 1000000;
    m_maxExcelLevels = 3;
    m_maxExcelLevelItems = 1000;
    m_csvReportsDelimiter = ',';
    m_reportsDateFormat = 0;
    m_totalTasks = 0;
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_diskSpaceError = 5;
    m_diskSpaceWarning = 10;
    m_saveErrorLog = 0;
    sca_set_record_text(m_errorLogDirectory, logs.c_str());
    m_errorLogOptions = SCA_LogOptions();
    m_saveTaskLog = 0;
    sca_set_record_text(m_taskLogDirectory, logs.c_str());
    m_taskLogOptions = SCA_LogOptions();
    m_saveMessageLog = 0;
    sca_set_record_text(m_messageLogDirectory, logs.c_str());
    m_messageLogOptions = SCA_LogOptions();
    m_sendErrorNotifications = 0;
    m_errorNotificationsAddress[0] = 0;
    m_errorNotificationsOptions = SCA_EmailOptions();
    m_sendStatusNotifications = 0;
    m_statusNotificationsAddress[0] = 0;
    m_statusNotificationsOptions = SCA_EmailOptions();
    m_sendStatusReports = 0;
    m_statusReportsInterval = 24;
    m_statusReportsAddress[0] = 0;
    m_statusReportsOptions = SCA_EmailOptions();
    m_guiGeometry[0] = 0;
    m_layoutId = 0;
    m_lastCatMode = 100;
    m_lastRepFormat = SPP_REPORT_HTML;
    m_lastRepMode = 0;
    m_lastSaveFormat = -1;
    m_lastSaveType = -1;
    m_chartTextColor = 0x000000;
    m_chartLineColor = 0x3366CC;
    m_chartFillColor = 0x99BBEE;
    m_chartGridColor = 0xDDDDDD;
    m_chartBorderColor = 0x808080;
    m_chartBackgroundColor = 0xFFFFFF;
    m_searchColumns = 0xFFFFFFFF;
    m_currentCommandId = SCA_NONE;
    ClearShortcuts();
    m_advancedOptions.Clear();
    m_exifTags.Clear();
    // GetExifTagDescription later searches these fields by their number and returns the field
    // name.
    for (const auto& t : kExifTags)
        m_exifTags.AddField(t.name, t.tag);
    m_rules.ClearAll();
    m_excludeDirs.Clear();
    spp_clear_list(m_pluginList);
    m_inputStats.ClearAll();
    m_userList.ClearAll();
    m_netDisks.ClearAll();
    sca_set_record_text(m_serverUserName, user);
    sca_set_record_text(m_serverPassword, password);
    m_serverControlPort = controlPort;
    m_serverLogonMode = 0;
    m_enableOsLogon = 0;
    m_webAccessPort = webPort;
    // The web server starts out enabled just for server products; the port is filled in either
    // way.
    m_enableWebServer = SPP_IsServer(productType) ? 1 : 0;
    m_webUseHttps = 1;
    // The connection defaults repeat the server's own account and control port on localhost, so an
    // unchanged client setup points at an unchanged server on the same machine.
    sca_set_record_text(m_connectHostName, "localhost");
    sca_set_record_text(m_connectUserName, user);
    sca_set_record_text(m_connectPassword, password);
    m_connectControlPort = controlPort;
    m_netScanHosts[0] = 0;
    m_netScanUserName[0] = 0;
    sca_set_secret_text(m_netScanPassword, "");
}

int SPP_ConfigUser::GetCommandByKey(const char*, SPP_Command**)
{
    return 0;
}

int SPP_ConfigUser::GetDefaultAdvancedOptions(SCA_ULONG, tagSPP_ADVANCED_OPTION*, SCA_ULONG, SCA_ULONG* count)
{
    // Success with zero rows is a valid answer: InitDefaultAdvancedOptions then ends with an empty
    // option set.
    if (count)
        *count = 0;
    return 1;
}

const char* SPP_ConfigUser::GetKeyDescription(SCA_ULONG)
{
    return "";
}

// Chooses the file and resets the settings, but does not read the file. With profile "lab" the
// path is the data root plus "/userlab.conf"; with a null or empty profile it ends in
// "/user.conf". An invalid name or a missing data root returns 0 before a member is changed.
int SPP_ConfigUser::Init(SPP_Config* config, const char* profile)
{
    if (!profile)
        profile = "";
    if (!IsPlainProfile(profile)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Init: invalid profile name");
        return 0;
    }
    std::string root = SCA_GetDataRootPath();
    if (root.empty())
        return 0;
    std::string path = root + "/user" + profile + ".conf";
    if (!sca_set_record_text(m_configFileName, path.c_str())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Init: configuration path too long - %s", path.c_str());
        // A path that did not fit must not stay behind, or a later save could go to the wrong
        // file. The empty name makes SaveConfigObj skip writing.
        m_configFileName[0] = 0;
        return 0;
    }
    // A null config keeps the one given to the constructor. The defaults come after this line
    // because they depend on it.
    if (config)
        m_config = config;
    InitBaseDefaults();
    return 1;
}

SCA_ULONG SPP_ConfigUser::GetProductType() const
{
    return m_config ? m_config->GetProductType() : 0;
}

int SPP_ConfigUser::SaveConfigObj(SCA_ConfigObj* obj, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error)
{
    if (error)
        *error = SCA_CFG_ERR_NONE;
    // No file name means there is nowhere to save, which counts as success. This test comes before
    // the one for obj, so even a null obj returns 1 here.
    if (!m_configFileName[0])
        return 1;
    if (!obj)
        return 0;
    // The file holds sealed passwords; its mode keeps them to the owner.
    return obj->Save(m_configFileName, fileType, version, error, 0600);
}

// Writes the plain fields first, then one named section after another. The first failure returns 0
// and leaves obj partly filled, so the caller should drop it. secretForm goes to the parts that
// take it: the fields, the user list and the network disks.
int SPP_ConfigUser::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!obj || !obj->AddField("ProductType", GetProductType()))
        return 0;
    if (!spp_write_fields(this, obj, secretForm))
        return 0;
    struct {
        const char* name;
        SCA_LogOptions* opts;
    } logs[] = {{"ErrorLogOptions", &m_errorLogOptions},
                {"TaskLogOptions", &m_taskLogOptions},
                {"MessageLogOptions", &m_messageLogOptions}};
    for (auto& l : logs) {
        SCA_ConfigObj* c = obj->AddConfigObj(l.name);
        if (!c || !l.opts->Serialize(c))
            return 0;
    }
    // Unlike the log options, which get a child created here, the e-mail options are handed the
    // parent and a name. Deserialize mirrors this by passing obj and the name.
    if (!m_errorNotificationsOptions.Serialize(obj, "ErrorNotificationsOptions") ||
        !m_statusNotificationsOptions.Serialize(obj, "StatusNotificationsOptions") ||
        !m_statusReportsOptions.Serialize(obj, "StatusReportsOptions"))
        return 0;
    SCA_ConfigObj* shortcuts = obj->AddConfigObj("KeyboardShortcuts");
    if (!shortcuts || !SerializeShortcuts(shortcuts))
        return 0;
    if (!CopyChild(obj, "AdvancedOptions", &m_advancedOptions) || !CopyChild(obj, "ExifTags", &m_exifTags))
        return 0;
    SCA_ConfigObj* rules = obj->AddConfigObj("Rules");
    if (!rules || !m_rules.Serialize(rules))
        return 0;
    if (!CopyChild(obj, "ExcludeDirs", &m_excludeDirs))
        return 0;
    SCA_ConfigObj* plugins = obj->AddConfigObj("PluginList");
    if (!plugins || !m_pluginList.Serialize(plugins))
        return 0;
    SCA_ConfigObj* stats = obj->AddConfigObj("InputStats");
    if (!stats || !m_inputStats.Serialize(stats))
        return 0;
    SCA_ConfigObj* users = obj->AddConfigObj("UserList");
    if (!users || !m_userList.Serialize(users, secretForm))
        return 0;
    SCA_ConfigObj* disks = obj->AddConfigObj("NetDisks");
    return disks && m_netDisks.Serialize(disks, secretForm);
}

// A section missing from obj is skipped and keeps its present content, which is why defaults
// should be in place beforehand. A section that is there but unreadable ends the read with 0;
// sections read before it keep their new values, as nothing is rolled back.
int SPP_ConfigUser::Deserialize(SCA_ConfigObj* obj, SCA_ULONG)
{
    if (!spp_read_fields(this, obj, "SPP_ConfigUser::Deserialize"))
        return 0;
    // Reused for each section; it is read just after a GetField in the same condition has
    // succeeded.
    SCA_ConfigObj* c = nullptr;
    struct {
        const char* name;
        SCA_LogOptions* opts;
    } logs[] = {{"ErrorLogOptions", &m_errorLogOptions},
                {"TaskLogOptions", &m_taskLogOptions},
                {"MessageLogOptions", &m_messageLogOptions}};
    for (auto& l : logs)
        if (obj->GetField(l.name, &c) && !l.opts->Deserialize(c))
            return 0;
    struct {
        const char* name;
        SCA_EmailOptions* opts;
    } mails[] = {{"ErrorNotificationsOptions", &m_errorNotificationsOptions},
                 {"StatusNotificationsOptions", &m_statusNotificationsOptions},
                 {"StatusReportsOptions", &m_statusReportsOptions}};
    for (auto& m : mails)
        if (obj->IsFieldExists(m.name) && !m.opts->Deserialize(obj, m.name))
            return 0;
    if (obj->GetField("KeyboardShortcuts", &c) && !DeserializeShortcuts(c))
        return 0;
    if (obj->GetField("AdvancedOptions", &c) && !m_advancedOptions.SetContent(c))
        return 0;
    if (obj->GetField("ExifTags", &c) && !m_exifTags.SetContent(c))
        return 0;
    if (obj->GetField("Rules", &c)) {
        // The rules are rebuilt through this factory, which is tied to this object and exists just
        // for the duration of the read.
        SCA_SearchRuleFactory factory(this, 1);
        if (!m_rules.Deserialize(c, &factory)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Deserialize: cannot read the search rules");
            return 0;
        }
    }
    if (obj->GetField("ExcludeDirs", &c) && !m_excludeDirs.SetContent(c))
        return 0;
    if (obj->GetField("PluginList", &c) && !m_pluginList.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Deserialize: cannot read the plug-in list");
        return 0;
    }
    if (obj->GetField("InputStats", &c) && !m_inputStats.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Deserialize: cannot read the input statistics");
        return 0;
    }
    if (obj->GetField("UserList", &c) && !m_userList.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Deserialize: cannot read the user list");
        return 0;
    }
    if (obj->GetField("NetDisks", &c) && !m_netDisks.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SPP_ConfigUser::Deserialize: cannot read the network disks");
        return 0;
    }
    return 1;
}

// Searches the given configuration object, not the members: first the plain fields, then the user
// list, then the network disks. A false from one of these searches ends the walk and is passed on.
// A null obj or a missing list has nothing to search and counts as true.
bool SPP_ConfigUser::FindSealed(SCA_ConfigObj* obj, const SPP_SealedFound& found)
{
    if (!obj)
        return true;
    if (!spp_find_sealed(this, obj, found))
        return false;
    SCA_ConfigObj* c = nullptr;
    if (obj->GetField("UserList", &c) && !spp_find_sealed_in_list<SCA_SppUser>(c, found))
        return false;
    return !obj->GetField("NetDisks", &c) || spp_find_sealed_in_list<SCA_NetDisk>(c, found);
}

int SPP_ConfigUser::ClearShortcuts()
{
    spp_clear_list(m_shortcuts);
    return 1;
}

// Makes sure the command has a shortcut entry. With an empty list, command 7 and "F5" add an
// entry; a second call with "F6" leaves "F5" in place when reset is 0 and replaces it when reset
// is 1.
int SPP_ConfigUser::ValidateShortcut(SCA_ULONG cmdId, const char* key, int reset)
{
    SCA_KeyCommand* entry = nullptr;
    if (m_shortcuts.GetItem(cmdId, &entry) && entry) {
        if (reset)
            entry->SetKey(key);
        return 1;
    }
    auto k = std::make_unique<SCA_KeyCommand>(cmdId, key);
    // The command id doubles as the item id, which is what the GetItem lookup above relies on. The
    // unique_ptr keeps ownership until the list has accepted the entry, so a refused one is freed.
    if (!m_shortcuts.AddItemToTail(k.get(), static_cast<const char*>(nullptr), cmdId))
        return 0;
    k.release();
    return 1;
}

int SPP_ConfigUser::IsKeyboardShortcutExists(SCA_ULONG cmdId) const
{
    for (auto& item : m_shortcuts)
        if (item.element && item.element->GetCmdId() == cmdId)
            return 1;
    return 0;
}

const char* SPP_ConfigUser::GetShortcutKey(SCA_ULONG cmdId) const
{
    for (auto& item : m_shortcuts)
        if (item.element && item.element->GetCmdId() == cmdId)
            return item.element->GetKey();
    // A command without an entry gives the same answer as one whose key is empty;
    // IsKeyboardShortcutExists tells them apart.
    return "";
}

int SPP_ConfigUser::SerializeShortcuts(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    for (auto& item : m_shortcuts) {
        // The children all share one name, so DeserializeShortcuts walks them in order instead of
        // looking them up. An item without an element fails the whole write rather than being
        // skipped.
        SCA_ConfigObj* c = obj->AddConfigObj("Shortcut");
        if (!c || !item.element || !item.element->Serialize(c))
            return 0;
    }
    return 1;
}

int SPP_ConfigUser::DeserializeShortcuts(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // The loaded shortcuts replace the present ones instead of being merged. If a later entry
    // fails, the old set is already gone and the entries read so far remain.
    ClearShortcuts();
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        // Plain fields are passed over. Child objects are read as shortcuts whatever their name.
        if (!f->IsConfigObj())
            continue;
        auto k = std::make_unique<SCA_KeyCommand>();
        if (!k->Deserialize(static_cast<SCA_ConfigObj*>(f)) ||
            !m_shortcuts.AddItemToTail(k.get(), static_cast<const char*>(nullptr), k->GetCmdId()))
            return 0;
        k.release();
    }
    return 1;
}

// Fetches the rows before clearing, so a failed fetch keeps the current options. A failure while
// adding leaves the set partly filled.
int SPP_ConfigUser::InitDefaultAdvancedOptions(SCA_ULONG productType)
{
    tagSPP_ADVANCED_OPTION rows[SPP_MAX_ADVANCED_OPTIONS] = {};
    SCA_ULONG count = 0;
    if (!GetDefaultAdvancedOptions(productType, rows, SPP_MAX_ADVANCED_OPTIONS, &count))
        return 0;
    m_advancedOptions.Clear();
    // The reported count may exceed the array, so the loop is bounded by both.
    for (SCA_ULONG i = 0; i < count && i < SPP_MAX_ADVANCED_OPTIONS; ++i) {
        // Forces an end to the name, in case the row was filled to its last character.
        rows[i].name[sizeof(rows[i].name) - 1] = 0;
        if (!m_advancedOptions.AddField(rows[i].name, rows[i].value))
            return 0;
    }
    return 1;
}

// Reduces an option to 0 or 1. An unknown name, a nested object and text without a leading number
// give 0; "12" and "-1" give 1, while "0x10" gives 0 because base 10 parsing stops at the 'x'.
int SPP_ConfigUser::GetAdvancedOption(const char* name)
{
    SCA_Field* f = nullptr;
    if (!name || !*name || !m_advancedOptions.GetFieldByName(name, &f) || !f || f->IsConfigObj())
        return 0;
    const char* v = f->GetValue();
    return v && std::strtol(v, nullptr, 10) != 0 ? 1 : 0;
}

// Changes an option that is already there and never adds one; an unknown name returns 0.
int SPP_ConfigUser::SetAdvancedOption(const char* name, int value)
{
    SCA_Field* f = nullptr;
    if (!name || !*name || !m_advancedOptions.GetFieldByName(name, &f) || !f || f->IsConfigObj())
        return 0;
    return f->SetValue(static_cast<SCA_LONG>(value)) ? 1 : 0;
}

int SPP_ConfigUser::ToggleAdvancedOption(const char* name)
{
    // Works on the on/off reading, so an option holding 5 goes to 0 and then to 1, not back to 5.
    // For an unknown name the set fails and 0 is returned.
    return SetAdvancedOption(name, GetAdvancedOption(name) ? 0 : 1);
}

const char* SPP_ConfigUser::GetExifTagDescription(SCA_ULONG tag)
{
    for (SCA_Field* f = m_exifTags.GetHead(); f; f = f->GetNext()) {
        const char* v = f->GetValue();
        // Empty values are skipped because strtoull would turn them into 0 and they would match
        // tag 0.
        if (f->IsConfigObj() || !v || !*v)
            continue;
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 10);
        // The whole value has to be a number: "271" matches tag 271 and returns "Make", while
        // "271x" is passed over. The first match in field order wins.
        if (*end == 0 && n == tag)
            return f->GetName();
    }
    return "Unknown";
}

int SPP_ConfigUser::IsServerAccountUnchanged() const
{
    // Both name and password go into the test against the built-in account, so changing either one
    // is meant to count.
    return SPP_Config::IsBuiltInAccount(m_serverUserName, m_serverPassword);
}

// Replaces the path without the profile check that Init makes. An empty text turns saving off,
// since SaveConfigObj then returns success without writing.
void SPP_ConfigUser::SetConfigFileName(const char* text)
{
    sca_set_record_text(m_configFileName, text);
}
// Stores the text despite its name; nothing is returned.
void SPP_ConfigUser::GetSavedProductVersion(const char* text)
{
    sca_set_record_text(m_savedProductVersion, text);
}
void SPP_ConfigUser::SetProxyServer(const char* text)
{
    sca_set_record_text(m_proxyServer, text);
}
void SPP_ConfigUser::SetDefaultFont(const char* text)
{
    sca_set_record_text(m_defaultFont, text);
}
void SPP_ConfigUser::SetCaptionFont(const char* text)
{
    sca_set_record_text(m_captionFont, text);
}
void SPP_ConfigUser::SetEmailServer(const char* text)
{
    sca_set_record_text(m_emailServer, text);
}
void SPP_ConfigUser::SetEmailAccount(const char* text)
{
    sca_set_record_text(m_emailAccount, text);
}
// Passwords go through sca_set_secret_text, while ordinary texts use sca_set_record_text. Keep to
// this split when adding a setter.
void SPP_ConfigUser::SetEmailPassword(const char* text)
{
    sca_set_secret_text(m_emailPassword, text);
}
void SPP_ConfigUser::SetEmailAddress(const char* text)
{
    sca_set_record_text(m_emailAddress, text);
}
void SPP_ConfigUser::SetOdbcDataSource(const char* text)
{
    sca_set_record_text(m_odbcDataSource, text);
}
void SPP_ConfigUser::SetOdbcUser(const char* text)
{
    sca_set_record_text(m_odbcUser, text);
}
void SPP_ConfigUser::SetOdbcPassword(const char* text)
{
    sca_set_secret_text(m_odbcPassword, text);
}
// Replaces the default under the data root; InitBaseDefaults puts that default back.
void SPP_ConfigUser::SetErrorLogDirectory(const char* text)
{
    sca_set_record_text(m_errorLogDirectory, text);
}
void SPP_ConfigUser::SetTaskLogDirectory(const char* text)
{
    sca_set_record_text(m_taskLogDirectory, text);
}
void SPP_ConfigUser::SetMessageLogDirectory(const char* text)
{
    sca_set_record_text(m_messageLogDirectory, text);
}
void SPP_ConfigUser::SetErrorNotificationsAddress(const char* text)
{
    sca_set_record_text(m_errorNotificationsAddress, text);
}
void SPP_ConfigUser::SetStatusNotificationsAddress(const char* text)
{
    sca_set_record_text(m_statusNotificationsAddress, text);
}
void SPP_ConfigUser::SetStatusReportsAddress(const char* text)
{
    sca_set_record_text(m_statusReportsAddress, text);
}
void SPP_ConfigUser::SetGuiGeometry(const char* text)
{
    sca_set_record_text(m_guiGeometry, text);
}
void SPP_ConfigUser::SetServerUserName(const char* text)
{
    sca_set_record_text(m_serverUserName, text);
}
// Changes just the server's side. m_connectPassword begins with the same default but is a separate
// copy, so a client connecting to this server needs SetConnectPassword as well.
void SPP_ConfigUser::SetServerPassword(const char* text)
{
    sca_set_secret_text(m_serverPassword, text);
}
void SPP_ConfigUser::SetConnectHostName(const char* text)
{
    sca_set_record_text(m_connectHostName, text);
}
void SPP_ConfigUser::SetConnectUserName(const char* text)
{
    sca_set_record_text(m_connectUserName, text);
}
void SPP_ConfigUser::SetConnectPassword(const char* text)
{
    sca_set_secret_text(m_connectPassword, text);
}
void SPP_ConfigUser::SetNetScanHosts(const char* text)
{
    sca_set_record_text(m_netScanHosts, text);
}
void SPP_ConfigUser::SetNetScanUserName(const char* text)
{
    sca_set_record_text(m_netScanUserName, text);
}
// The scan account is separate from the server and connection accounts, and starts out empty
// instead of taking the default account.
void SPP_ConfigUser::SetNetScanPassword(const char* text)
{
    sca_set_secret_text(m_netScanPassword, text);
}
