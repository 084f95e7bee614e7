// The user configuration base: the general settings of one user of the
// system (logs, limits, mail, database, reports, GUI, logins, ports,
// shortcuts, advanced options, users and network disks). Products derive
// their configuration from it and add their own parts.
//
// The file is "<data root>/user<profile>.conf" (Init); derived classes
// write it through SaveConfigObj, which keeps it at mode 0600 because it
// holds passwords. Password fields (SMTP, ODBC, server and connect logins,
// users, network disks) and the password in an ODBC data source given as a
// connection string are sealed in the stored form (SPP_CfgFields.h).
#pragma once

#include "SCA_ClsModuleList.h"
#include "SCA_ConfigObj.h"
#include "SCA_CrashLog.h"
#include "SCA_EmailOptions.h"
#include "SCA_InputStats.h"
#include "SCA_KeyCommand.h"
#include "SCA_List.h"
#include "SCA_LogOptions.h"
#include "SCA_NetDiskList.h"
#include "SCA_Object.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SppUserList.h"
#include "SCA_Types.h"

#include <functional>

// Only pointers to these two types appear below, so naming them is enough and their headers need
// not be included here. Code that calls through GetProductConfig or GetCommandByKey has to include
// the full types itself.
class SPP_Config;
class SPP_Command;

// One default advanced option.
struct tagSPP_ADVANCED_OPTION {
    // Room for 63 characters and the closing zero. The text is held in the entry itself, so a
    // copied entry carries its name along and nobody has to free it.
    char name[64];
    // Signed, so a default below zero can be given too.
    SCA_LONG value;
};

// Most default advanced options a product offers.
constexpr SCA_ULONG SPP_MAX_ADVANCED_OPTIONS = 64;

// One object holds three sorts of state. The plain settings are members with simple accessors and
// are listed by name in Bind. Lists and nested objects are members handed out by pointer and are
// not in Bind. m_config and m_settings point to separate objects. Init resets the base settings,
// so it has to come before Deserialize, or the values read would be lost again. A new plain
// setting needs its member, its accessors, a line in Bind and a default in InitBaseDefaults.
class SPP_ConfigUser : public SCA_Object {
public:
    SPP_ConfigUser(SPP_Config* config, SCA_ConfigObj* settings);
    // Virtual through SCA_Object, so a product configuration can be deleted through a pointer to
    // this base and its own part is still destroyed first.
    ~SPP_ConfigUser() override;

    // The class holds raw pointers (m_config, m_settings, the entries of m_shortcuts) and a rule
    // list built with the address of this very object, which a copy made member by member would
    // not renew. Values go from one configuration to another through Serialize and Deserialize
    // instead.
    SPP_ConfigUser(const SPP_ConfigUser&) = delete;
    SPP_ConfigUser& operator=(const SPP_ConfigUser&) = delete;

    // --- What each product supplies.
    virtual int SaveConfig(SCA_ULONG* error) = 0;
    // The pure virtual methods of this group have to be overridden before a product class can be
    // instantiated. SPP_MgmConfigUser shows the least that will do: it answers 1 without doing
    // anything, and its SaveConfig does not touch error, so a caller has to set that variable
    // before the call and rely on it only after a 0.
    virtual int InitDefConfig(SPP_Config* config) = 0;
    virtual int ValidateShortcuts(SCA_ULONG productType, int reset) = 0;
    // Not pure, so a product can leave it to the base, as SPP_MgmConfigUser does. The command
    // found comes back through the pointer argument.
    virtual int GetCommandByKey(const char* key, SPP_Command** command);
    // The array belongs to the caller and capacity is its limit. An override has to stop there
    // even if it has more to offer, and to tell through count how much it filled in.
    virtual int GetDefaultAdvancedOptions(SCA_ULONG productType, tagSPP_ADVANCED_OPTION* options, SCA_ULONG capacity,
                                          SCA_ULONG* count);
    // 0 is a valid answer and stands for a configuration without commands, as in
    // SPP_MgmConfigUser.
    virtual SCA_ULONG GetCommandCount() = 0;
    virtual const char* GetKeyDescription(SCA_ULONG cmdId);

    // Binds the configuration to the product configuration and the profile
    // ("" or null: the user's own; "_client" the client's) and resets the
    // base settings to their defaults. The profile is a plain name (no '/',
    // no '.'). 1 or 0.
    int Init(SPP_Config* config, const char* profile);
    // Init takes a product configuration as well as the constructor does, so this pointer can
    // change during setup and is not to be kept across an Init.
    SPP_Config* GetProductConfig() const { return m_config; }
    SCA_ConfigObj* GetSettings() const { return m_settings; }
    SCA_ULONG GetProductType() const;

    // Writes obj to the configuration file with mode 0600. 1, also when the
    // configuration has no file (nothing is written); 0 with the file
    // layer's error code.
    int SaveConfigObj(SCA_ConfigObj* obj, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error);

    // The base's own keys and children. secretForm: SPP_SECRET_SEALED for
    // files, _PLACEHOLDER towards clients, _CLEAR for copies in the process.
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    // Neither this nor Serialize is virtual. Called through an SPP_ConfigUser pointer they handle
    // the base part alone, even when a product class declares methods of the same names; the
    // product's own parts have to be reached through its own type or through a virtual method such
    // as SaveConfig. Left out, flags has all 32 bits set.
    int Deserialize(SCA_ConfigObj* obj, SCA_ULONG flags = 0xFFFFFFFF);
    // Hands found each sealed value Deserialize would open in obj: the base's
    // password fields and data source, and the passwords of its users and
    // network disks (SPP_CfgSealedFinder). Changes no setting. False when
    // found ended the walk.
    virtual bool FindSealed(SCA_ConfigObj* obj, const std::function<bool(const char* sealed)>& found);

    // --- Shortcuts.
    SCA_List<SCA_KeyCommand*>* GetKeyboardShortcuts() { return &m_shortcuts; }
    int ClearShortcuts();
    // Gives command cmdId the key: a new entry when it has none, the given
    // key for an existing one only with reset.
    int ValidateShortcut(SCA_ULONG cmdId, const char* key, int reset);
    // Asks by command number, not by key. Whether a key is already in use by some command is a
    // question for GetCommandByKey.
    int IsKeyboardShortcutExists(SCA_ULONG cmdId) const;
    // The key of a command, "" when it has none.
    const char* GetShortcutKey(SCA_ULONG cmdId) const;
    // The shortcuts are not among the fields in Bind, so they need this pair of methods to get
    // into an object and back.
    int SerializeShortcuts(SCA_ConfigObj* obj);
    int DeserializeShortcuts(SCA_ConfigObj* obj);

    // --- Advanced options (fields of AdvancedOptions, values decimal).
    SCA_ConfigObj* GetAdvancedOptions() { return &m_advancedOptions; }
    // Replaces the options by the product's defaults.
    int InitDefaultAdvancedOptions(SCA_ULONG productType);
    // The returned int is the option's value, so nothing in the result itself marks a name that is
    // not there. A caller that has to tell the two apart looks for the field in
    // GetAdvancedOptions.
    int GetAdvancedOption(const char* name);
    // Takes an int while the object keeps text, so the value passes through decimal notation: 25
    // is kept as the two characters 2 and 5.
    int SetAdvancedOption(const char* name, int value);
    int ToggleAdvancedOption(const char* name);

    // The object itself, not a copy: fields added or removed through the pointer are changed in
    // the configuration at once, and the pointer is good as long as the configuration lives. The
    // same goes for the getters below that return the address of a member.
    SCA_ConfigObj* GetExifTags() { return &m_exifTags; }
    // Name of the EXIF tag with that number, "Unknown" when none.
    const char* GetExifTagDescription(SCA_ULONG tag);
    // The user's default search rules; commands without rules of their own
    // take them. Stored as the child "Rules".
    SCA_SearchRuleList* GetRules() { return &m_rules; }
    // SCA_ExcludeDirs::AddExcludeDirs takes an object of this type and reads the directories from
    // the field names, not from the values. A field whose name is not an absolute path makes it
    // return 0.
    SCA_ConfigObj* GetExcludeDirs() { return &m_excludeDirs; }
    // Installed classification modules; the configuration owns them.
    SCA_ClsModuleList* GetPluginList() { return &m_pluginList; }
    SCA_InputStats* GetInputStats() { return &m_inputStats; }
    SCA_SppUserList* GetUserList() { return &m_userList; }
    SCA_NetDiskList* GetNetDisks() { return &m_netDisks; }
    SCA_CrashLog* GetCrashLog() { return &m_crashLog; }

    // 1 while the server login is still the published default account.
    int IsServerAccountUnchanged() const;

    // --- Plain settings.
    int GetFirstStart() const { return m_firstStart; }
    void SetFirstStart(int v) { m_firstStart = v; }
    SCA_ULONG GetStartCount() const { return m_startCount; }
    void SetStartCount(SCA_ULONG v) { m_startCount = v; }
    // A plain increment without a lock. Code that counts from several threads has to take turns by
    // its own means, here and in AddTotalTasks, AddTotalFiles and AddTotalSpace. The new count is
    // in memory and reaches the file with the next save.
    void AddStartCount() { ++m_startCount; }
    SCA_UINT64 GetSaveTime() const { return m_saveTime; }
    void SetSaveTime(SCA_UINT64 v) { m_saveTime = v; }
    // Not one of the fields in Bind: the file name belongs to this object and not to the stored
    // settings, so settings carried through Bind leave it as it is.
    const char* GetConfigFileName() const { return m_configFileName; }
    void SetConfigFileName(const char* text);
    const char* GetSavedProductVersion() const { return m_savedProductVersion; }
    void GetSavedProductVersion(const char* text);
    SCA_ULONG GetMaxLogMessage() const { return m_maxLogMessage; }
    void SetMaxLogMessage(SCA_ULONG v) { m_maxLogMessage = v; }
    SCA_ULONG GetErrorMode() const { return m_errorMode; }
    void SetErrorMode(SCA_ULONG v) { m_errorMode = v; }
    SCA_ULONG GetDebugLevel() const { return m_debugLevel; }
    void SetDebugLevel(SCA_ULONG v) { m_debugLevel = v; }
    // The switch and its limit are independent. Setting the limit does not turn the check on, and
    // turning the check off keeps the limit for later. The disk space check below is built the
    // same way.
    int GetCheckFreeMemory() const { return m_checkFreeMemory; }
    void SetCheckFreeMemory(int v) { m_checkFreeMemory = v; }
    SCA_ULONG GetMinFreeMemory() const { return m_minFreeMemory; }
    void SetMinFreeMemory(SCA_ULONG v) { m_minFreeMemory = v; }
    int GetCheckDiskSpace() const { return m_checkDiskSpace; }
    void SetCheckDiskSpace(int v) { m_checkDiskSpace = v; }
    SCA_ULONG GetMinDiskSpace() const { return m_minDiskSpace; }
    void SetMinDiskSpace(SCA_ULONG v) { m_minDiskSpace = v; }
    SCA_ULONG GetMaxTotalErrors() const { return m_maxTotalErrors; }
    void SetMaxTotalErrors(SCA_ULONG v) { m_maxTotalErrors = v; }
    SCA_ULONG GetMaxConsErrors() const { return m_maxConsErrors; }
    void SetMaxConsErrors(SCA_ULONG v) { m_maxConsErrors = v; }
    SCA_ULONG GetMaxBatchTasks() const { return m_maxBatchTasks; }
    void SetMaxBatchTasks(SCA_ULONG v) { m_maxBatchTasks = v; }
    SCA_ULONG GetMaxActiveTasks() const { return m_maxActiveTasks; }
    void SetMaxActiveTasks(SCA_ULONG v) { m_maxActiveTasks = v; }
    SCA_ULONG GetConnectMode() const { return m_connectMode; }
    void SetConnectMode(SCA_ULONG v) { m_connectMode = v; }
    // Points into the member array, so it is never null and a text not set is empty. The address
    // stays the same while the object lives, but the text changes with the next SetProxyServer; a
    // caller that needs the old text later has to copy it. This holds for the text getters of the
    // other plain settings too.
    const char* GetProxyServer() const { return m_proxyServer; }
    void SetProxyServer(const char* text);
    SCA_USHORT GetProxyPort() const { return m_proxyPort; }
    void SetProxyPort(SCA_USHORT v) { m_proxyPort = v; }
    const char* GetDefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const char* text);
    const char* GetCaptionFont() const { return m_captionFont; }
    void SetCaptionFont(const char* text);
    int GetEnableEmail() const { return m_enableEmail; }
    void SetEnableEmail(int v) { m_enableEmail = v; }
    const char* GetEmailServer() const { return m_emailServer; }
    void SetEmailServer(const char* text);
    SCA_USHORT GetEmailServerPort() const { return m_emailServerPort; }
    void SetEmailServerPort(SCA_USHORT v) { m_emailServerPort = v; }
    const char* GetEmailAccount() const { return m_emailAccount; }
    void SetEmailAccount(const char* text);
    // The password as the member holds it. Sealing concerns the stored form and is not done here,
    // so the result must not be passed on to logs or clients; for clients Serialize has the
    // placeholder form. The other password getters work alike.
    const char* GetEmailPassword() const { return m_emailPassword; }
    void SetEmailPassword(const char* text);
    const char* GetEmailAddress() const { return m_emailAddress; }
    void SetEmailAddress(const char* text);
    SCA_ULONG GetEmailConnectMode() const { return m_emailConnectMode; }
    void SetEmailConnectMode(SCA_ULONG v) { m_emailConnectMode = v; }
    int GetEmailSecureConnect() const { return m_emailSecureConnect; }
    void SetEmailSecureConnect(int v) { m_emailSecureConnect = v; }
    int GetEmailLogin() const { return m_emailLogin; }
    void SetEmailLogin(int v) { m_emailLogin = v; }
    int GetEnableOdbc() const { return m_enableOdbc; }
    void SetEnableOdbc(int v) { m_enableOdbc = v; }
    // Either the name of a data source or a connection string, and the latter may contain a
    // password. The result therefore needs the same care as that of GetOdbcPassword.
    const char* GetOdbcDataSource() const { return m_odbcDataSource; }
    void SetOdbcDataSource(const char* text);
    const char* GetOdbcUser() const { return m_odbcUser; }
    void SetOdbcUser(const char* text);
    const char* GetOdbcPassword() const { return m_odbcPassword; }
    void SetOdbcPassword(const char* text);
    SCA_ULONG GetMaxReportFiles() const { return m_maxReportFiles; }
    void SetMaxReportFiles(SCA_ULONG v) { m_maxReportFiles = v; }
    SCA_ULONG GetMaxReportsInDatabase() const { return m_maxReportsInDatabase; }
    void SetMaxReportsInDatabase(SCA_ULONG v) { m_maxReportsInDatabase = v; }
    SCA_ULONG GetMaxExcelLevels() const { return m_maxExcelLevels; }
    void SetMaxExcelLevels(SCA_ULONG v) { m_maxExcelLevels = v; }
    SCA_ULONG GetMaxExcelLevelItems() const { return m_maxExcelLevelItems; }
    void SetMaxExcelLevelItems(SCA_ULONG v) { m_maxExcelLevelItems = v; }
    SCA_ULONG GetCsvReportsDelimiter() const { return m_csvReportsDelimiter; }
    void SetCsvReportsDelimiter(SCA_ULONG v) { m_csvReportsDelimiter = v; }
    SCA_ULONG GetReportsDateFormat() const { return m_reportsDateFormat; }
    void SetReportsDateFormat(SCA_ULONG v) { m_reportsDateFormat = v; }
    SCA_ULONG GetTotalTasks() const { return m_totalTasks; }
    void SetTotalTasks(SCA_ULONG v) { m_totalTasks = v; }
    void AddTotalTasks() { ++m_totalTasks; }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    void SetTotalFiles(SCA_ULONG v) { m_totalFiles = v; }
    // Adds a whole batch, where AddTotalTasks counts one at a time: 120 files on top of 1000 give
    // 1120. No upper bound is checked.
    void AddTotalFiles(SCA_ULONG v) { m_totalFiles += v; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 v) { m_totalSpace = v; }
    void AddTotalSpace(SCA_UINT64 v) { m_totalSpace += v; }
    SCA_ULONG GetDiskSpaceError() const { return m_diskSpaceError; }
    void SetDiskSpaceError(SCA_ULONG v) { m_diskSpaceError = v; }
    SCA_ULONG GetDiskSpaceWarning() const { return m_diskSpaceWarning; }
    void SetDiskSpaceWarning(SCA_ULONG v) { m_diskSpaceWarning = v; }
    int GetSaveErrorLog() const { return m_saveErrorLog; }
    void SetSaveErrorLog(int v) { m_saveErrorLog = v; }
    const char* GetErrorLogDirectory() const { return m_errorLogDirectory; }
    void SetErrorLogDirectory(const char* text);
    // Changes made through this pointer go straight into the member, so there is no setter. Bind
    // carries SaveErrorLog and ErrorLogDirectory but not these options, which need a step of their
    // own when the configuration is written or read. The options of the other two logs and of the
    // three kinds of mail are in the same position.
    SCA_LogOptions* GetErrorLogOptions() { return &m_errorLogOptions; }
    int GetSaveTaskLog() const { return m_saveTaskLog; }
    void SetSaveTaskLog(int v) { m_saveTaskLog = v; }
    const char* GetTaskLogDirectory() const { return m_taskLogDirectory; }
    void SetTaskLogDirectory(const char* text);
    SCA_LogOptions* GetTaskLogOptions() { return &m_taskLogOptions; }
    int GetSaveMessageLog() const { return m_saveMessageLog; }
    void SetSaveMessageLog(int v) { m_saveMessageLog = v; }
    const char* GetMessageLogDirectory() const { return m_messageLogDirectory; }
    void SetMessageLogDirectory(const char* text);
    SCA_LogOptions* GetMessageLogOptions() { return &m_messageLogOptions; }
    int GetSendErrorNotifications() const { return m_sendErrorNotifications; }
    void SetSendErrorNotifications(int v) { m_sendErrorNotifications = v; }
    const char* GetErrorNotificationsAddress() const { return m_errorNotificationsAddress; }
    void SetErrorNotificationsAddress(const char* text);
    SCA_EmailOptions* GetErrorNotificationsOptions() { return &m_errorNotificationsOptions; }
    int GetSendStatusNotifications() const { return m_sendStatusNotifications; }
    void SetSendStatusNotifications(int v) { m_sendStatusNotifications = v; }
    const char* GetStatusNotificationsAddress() const { return m_statusNotificationsAddress; }
    void SetStatusNotificationsAddress(const char* text);
    SCA_EmailOptions* GetStatusNotificationsOptions() { return &m_statusNotificationsOptions; }
    int GetSendStatusReports() const { return m_sendStatusReports; }
    void SetSendStatusReports(int v) { m_sendStatusReports = v; }
    SCA_ULONG GetStatusReportsInterval() const { return m_statusReportsInterval; }
    void SetStatusReportsInterval(SCA_ULONG v) { m_statusReportsInterval = v; }
    const char* GetStatusReportsAddress() const { return m_statusReportsAddress; }
    void SetStatusReportsAddress(const char* text);
    SCA_EmailOptions* GetStatusReportsOptions() { return &m_statusReportsOptions; }
    const char* GetGuiGeometry() const { return m_guiGeometry; }
    void SetGuiGeometry(const char* text);
    SCA_ULONG GetLayoutId() const { return m_layoutId; }
    void SetLayoutId(SCA_ULONG v) { m_layoutId = v; }
    SCA_ULONG GetLastCatMode() const { return m_lastCatMode; }
    void SetLastCatMode(SCA_ULONG v) { m_lastCatMode = v; }
    SCA_ULONG GetLastRepFormat() const { return m_lastRepFormat; }
    void SetLastRepFormat(SCA_ULONG v) { m_lastRepFormat = v; }
    SCA_ULONG GetLastRepMode() const { return m_lastRepMode; }
    void SetLastRepMode(SCA_ULONG v) { m_lastRepMode = v; }
    // The format and type last chosen in the save-report dialog; -1 when
    // none is remembered.
    int GetLastSaveFormat() const { return m_lastSaveFormat; }
    void SetLastSaveFormat(int v) { m_lastSaveFormat = v; }
    int GetLastSaveType() const { return m_lastSaveType; }
    void SetLastSaveType(int v) { m_lastSaveType = v; }
    SCA_ULONG GetChartTextColor() const { return m_chartTextColor; }
    void SetChartTextColor(SCA_ULONG v) { m_chartTextColor = v; }
    SCA_ULONG GetChartLineColor() const { return m_chartLineColor; }
    void SetChartLineColor(SCA_ULONG v) { m_chartLineColor = v; }
    SCA_ULONG GetChartFillColor() const { return m_chartFillColor; }
    void SetChartFillColor(SCA_ULONG v) { m_chartFillColor = v; }
    SCA_ULONG GetChartGridColor() const { return m_chartGridColor; }
    void SetChartGridColor(SCA_ULONG v) { m_chartGridColor = v; }
    SCA_ULONG GetChartBorderColor() const { return m_chartBorderColor; }
    void SetChartBorderColor(SCA_ULONG v) { m_chartBorderColor = v; }
    SCA_ULONG GetChartBackgroundColor() const { return m_chartBackgroundColor; }
    void SetChartBackgroundColor(SCA_ULONG v) { m_chartBackgroundColor = v; }
    SCA_ULONG GetSearchColumns() const { return m_searchColumns; }
    void SetSearchColumns(SCA_ULONG v) { m_searchColumns = v; }
    SCA_ULONG GetCurrentCommandId() const { return m_currentCommandId; }
    void SetCurrentCommandId(SCA_ULONG v) { m_currentCommandId = v; }
    const char* GetServerUserName() const { return m_serverUserName; }
    void SetServerUserName(const char* text);
    const char* GetServerPassword() const { return m_serverPassword; }
    void SetServerPassword(const char* text);
    SCA_USHORT GetServerControlPort() const { return m_serverControlPort; }
    // Stores the port unchecked. SPP_CheckServerPorts judges the control and web ports as a pair,
    // so it has to see both new values before either setter runs. Going from control 9000 and web
    // 9001 to control 9001 and web 9002 one setter at a time passes through 9001 for both, though
    // the final pair is accepted.
    void SetServerControlPort(SCA_USHORT v) { m_serverControlPort = v; }
    SCA_ULONG GetServerLogonMode() const { return m_serverLogonMode; }
    void SetServerLogonMode(SCA_ULONG v) { m_serverLogonMode = v; }
    int GetEnableOsLogon() const { return m_enableOsLogon; }
    void SetEnableOsLogon(int v) { m_enableOsLogon = v; }
    SCA_USHORT GetWebAccessPort() const { return m_webAccessPort; }
    // The check takes the stored pair into account. With control 9000 and web 0 stored, a change
    // of the control port to 9100 that leaves web at 0 passes; with web 9001 stored, a change of
    // web to 0 beside control 9000 gives SPP_PORTS_WEB_ZERO.
    void SetWebAccessPort(SCA_USHORT v) { m_webAccessPort = v; }
    int GetEnableWebServer() const { return m_enableWebServer; }
    void SetEnableWebServer(int v) { m_enableWebServer = v; }
    // 1 (the default): the web interface speaks HTTPS with the control
    // port's certificate; 0 plain HTTP.
    int GetWebUseHttps() const { return m_webUseHttps; }
    void SetWebUseHttps(int v) { m_webUseHttps = v; }
    // The connect fields are separate from the server fields above: a new ServerPassword leaves
    // ConnectPassword as it is, even when both concern the same machine.
    const char* GetConnectHostName() const { return m_connectHostName; }
    void SetConnectHostName(const char* text);
    const char* GetConnectUserName() const { return m_connectUserName; }
    void SetConnectUserName(const char* text);
    const char* GetConnectPassword() const { return m_connectPassword; }
    void SetConnectPassword(const char* text);
    SCA_USHORT GetConnectControlPort() const { return m_connectControlPort; }
    void SetConnectControlPort(SCA_USHORT v) { m_connectControlPort = v; }
    // The network scan: host names kept by the user (split at ';', ',' and
    // blanks) and the scan's credentials, the password sealed when stored.
    const char* GetNetScanHosts() const { return m_netScanHosts; }
    void SetNetScanHosts(const char* text);
    const char* GetNetScanUserName() const { return m_netScanUserName; }
    void SetNetScanUserName(const char* text);
    const char* GetNetScanPassword() const { return m_netScanPassword; }
    void SetNetScanPassword(const char* text);

    // One list of fields for reading and writing. The type of b decides what happens: one binder
    // can write the members into an object, another can fill them from it, which is why the
    // members are passed as they are and the method is not const. Each line joins a name to a
    // member, so both directions agree on the names. There is no return value; a binder that can
    // fail has to remember the failure itself.
    template <class B>
    void Bind(B& b)
    {
        // The call has to fit the member's type: Int for int, U16 for SCA_USHORT, U32 for
        // SCA_ULONG, U64 for SCA_UINT64 and Text for character arrays. The quoted name belongs to
        // the stored format, so a changed name no longer matches the field in existing files,
        // while renaming the member alone changes nothing there.
        b.Int("FirstStart", m_firstStart);
        b.U32("StartCount", m_startCount);
        b.U64("SaveTime", m_saveTime);
        b.Text("SavedProductVersion", m_savedProductVersion);
        b.U32("MaxLogMessage", m_maxLogMessage);
        b.U32("ErrorMode", m_errorMode);
        b.U32("DebugLevel", m_debugLevel);
        b.Int("CheckFreeMemory", m_checkFreeMemory);
        b.U32("MinFreeMemory", m_minFreeMemory);
        b.Int("CheckDiskSpace", m_checkDiskSpace);
        b.U32("MinDiskSpace", m_minDiskSpace);
        b.U32("MaxTotalErrors", m_maxTotalErrors);
        b.U32("MaxConsErrors", m_maxConsErrors);
        b.U32("MaxBatchTasks", m_maxBatchTasks);
        b.U32("MaxActiveTasks", m_maxActiveTasks);
        b.U32("ConnectMode", m_connectMode);
        b.Text("ProxyServer", m_proxyServer);
        b.U16("ProxyPort", m_proxyPort);
        b.Text("DefaultFont", m_defaultFont);
        b.Text("CaptionFont", m_captionFont);
        b.Int("EnableEmail", m_enableEmail);
        b.Text("EmailServer", m_emailServer);
        b.U16("EmailServerPort", m_emailServerPort);
        b.Text("EmailAccount", m_emailAccount);
        // Secret and not Text, because b learns from the call alone that the value is a password.
        // Bound with Text, it would be treated as ordinary text, and a binder that looks for
        // sealed values by the Secret calls would pass over it.
        b.Secret("EmailPassword", m_emailPassword);
        b.Text("EmailAddress", m_emailAddress);
        b.U32("EmailConnectMode", m_emailConnectMode);
        b.Int("EmailSecureConnect", m_emailSecureConnect);
        b.Int("EmailLogin", m_emailLogin);
        b.Int("EnableOdbc", m_enableOdbc);
        // A call of its own, because the text is a secret only at times: the plain name of a data
        // source can stay readable, while a password inside a connection string has to be sealed.
        b.DataSource("OdbcDataSource", m_odbcDataSource);
        b.Text("OdbcUser", m_odbcUser);
        b.Secret("OdbcPassword", m_odbcPassword);
        b.U32("MaxReportFiles", m_maxReportFiles);
        b.U32("MaxReportsInDatabase", m_maxReportsInDatabase);
        b.U32("MaxExcelLevels", m_maxExcelLevels);
        b.U32("MaxExcelLevelItems", m_maxExcelLevelItems);
        b.U32("CsvReportsDelimiter", m_csvReportsDelimiter);
        b.U32("ReportsDateFormat", m_reportsDateFormat);
        // The counters travel with the settings, so reading an older object also sets the totals
        // back to the values it holds.
        b.U32("TotalTasks", m_totalTasks);
        b.U32("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
        b.U32("DiskSpaceError", m_diskSpaceError);
        b.U32("DiskSpaceWarning", m_diskSpaceWarning);
        b.Int("SaveErrorLog", m_saveErrorLog);
        b.Text("ErrorLogDirectory", m_errorLogDirectory);
        b.Int("SaveTaskLog", m_saveTaskLog);
        b.Text("TaskLogDirectory", m_taskLogDirectory);
        b.Int("SaveMessageLog", m_saveMessageLog);
        b.Text("MessageLogDirectory", m_messageLogDirectory);
        b.Int("SendErrorNotifications", m_sendErrorNotifications);
        b.Text("ErrorNotificationsAddress", m_errorNotificationsAddress);
        b.Int("SendStatusNotifications", m_sendStatusNotifications);
        b.Text("StatusNotificationsAddress", m_statusNotificationsAddress);
        b.Int("SendStatusReports", m_sendStatusReports);
        b.U32("StatusReportsInterval", m_statusReportsInterval);
        b.Text("StatusReportsAddress", m_statusReportsAddress);
        b.Text("GuiGeometry", m_guiGeometry);
        b.U32("LayoutId", m_layoutId);
        b.U32("LastCatMode", m_lastCatMode);
        b.U32("LastRepFormat", m_lastRepFormat);
        b.U32("LastRepMode", m_lastRepMode);
        b.U32("ChartTextColor", m_chartTextColor);
        b.U32("ChartLineColor", m_chartLineColor);
        b.U32("ChartFillColor", m_chartFillColor);
        b.U32("ChartGridColor", m_chartGridColor);
        b.U32("ChartBorderColor", m_chartBorderColor);
        b.U32("ChartBackgroundColor", m_chartBackgroundColor);
        b.U32("SearchColumns", m_searchColumns);
        b.U32("CurrentCommandId", m_currentCommandId);
        b.Text("ServerUserName", m_serverUserName);
        b.Secret("ServerPassword", m_serverPassword);
        // The two server ports are carried one by one and are not compared here. A pair that comes
        // from outside has to go through SPP_CheckServerPorts separately.
        b.U16("ServerControlPort", m_serverControlPort);
        b.U32("ServerLogonMode", m_serverLogonMode);
        b.Int("EnableOsLogon", m_enableOsLogon);
        b.U16("WebAccessPort", m_webAccessPort);
        b.Int("EnableWebServer", m_enableWebServer);
        b.Int("WebUseHttps", m_webUseHttps);
        b.Text("ConnectHostName", m_connectHostName);
        b.Text("ConnectUserName", m_connectUserName);
        b.Secret("ConnectPassword", m_connectPassword);
        b.U16("ConnectControlPort", m_connectControlPort);
        b.Text("NetScanHosts", m_netScanHosts);
        b.Text("NetScanUserName", m_netScanUserName);
        b.Secret("NetScanPassword", m_netScanPassword);
        // The stored name differs from the member's here, LastSaveReportFormat for
        // m_lastSaveFormat, and likewise on the next line. Int is needed for the sign, since -1 is
        // a valid content of both.
        b.Int("LastSaveReportFormat", m_lastSaveFormat);
        b.Int("LastSaveReportType", m_lastSaveType);
    }

protected:
    // The base settings' defaults (the lists and objects are emptied).
    void InitBaseDefaults();

private:
    // The initialisers give a defined state from construction on; the working defaults are the
    // business of InitBaseDefaults. The plain settings that do not start at zero or empty are this
    // one, m_webUseHttps, m_lastSaveFormat and m_lastSaveType.
    int m_firstStart = 1;
    SCA_ULONG m_startCount = 0;
    SCA_UINT64 m_saveTime = 0;
    char m_configFileName[SCA_PATH_SIZE] = {};
    SPP_Config* m_config = nullptr;
    SCA_ConfigObj* m_settings = nullptr;
    char m_savedProductVersion[SCA_NAME_SIZE] = {};
    SCA_ULONG m_maxLogMessage = 0;
    SCA_ULONG m_errorMode = 0;
    SCA_ULONG m_debugLevel = 0;
    int m_checkFreeMemory = 0;
    SCA_ULONG m_minFreeMemory = 0;
    int m_checkDiskSpace = 0;
    SCA_ULONG m_minDiskSpace = 0;
    SCA_ULONG m_maxTotalErrors = 0;
    SCA_ULONG m_maxConsErrors = 0;
    SCA_ULONG m_maxBatchTasks = 0;
    SCA_ULONG m_maxActiveTasks = 0;
    SCA_ULONG m_connectMode = 0;
    char m_proxyServer[SCA_NAME_SIZE] = {};
    SCA_USHORT m_proxyPort = 0;
    char m_defaultFont[SCA_NAME_SIZE] = {};
    char m_captionFont[SCA_NAME_SIZE] = {};
    int m_enableEmail = 0;
    char m_emailServer[SCA_NAME_SIZE] = {};
    SCA_USHORT m_emailServerPort = 0;
    char m_emailAccount[SCA_NAME_SIZE] = {};
    char m_emailPassword[SCA_NAME_SIZE] = {};
    char m_emailAddress[SCA_NAME_SIZE] = {};
    SCA_ULONG m_emailConnectMode = 0;
    int m_emailSecureConnect = 0;
    int m_emailLogin = 0;
    int m_enableOdbc = 0;
    // SCA_NAME_SIZE has to hold a whole connection string here, closing zero included, not just a
    // short name.
    char m_odbcDataSource[SCA_NAME_SIZE] = {};
    char m_odbcUser[SCA_NAME_SIZE] = {};
    char m_odbcPassword[SCA_NAME_SIZE] = {};
    SCA_ULONG m_maxReportFiles = 0;
    SCA_ULONG m_maxReportsInDatabase = 0;
    SCA_ULONG m_maxExcelLevels = 0;
    SCA_ULONG m_maxExcelLevelItems = 0;
    SCA_ULONG m_csvReportsDelimiter = 0;
    SCA_ULONG m_reportsDateFormat = 0;
    SCA_ULONG m_totalTasks = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_diskSpaceError = 0;
    SCA_ULONG m_diskSpaceWarning = 0;
    int m_saveErrorLog = 0;
    char m_errorLogDirectory[SCA_PATH_SIZE] = {};
    SCA_LogOptions m_errorLogOptions;
    int m_saveTaskLog = 0;
    char m_taskLogDirectory[SCA_PATH_SIZE] = {};
    SCA_LogOptions m_taskLogOptions;
    int m_saveMessageLog = 0;
    char m_messageLogDirectory[SCA_PATH_SIZE] = {};
    SCA_LogOptions m_messageLogOptions;
    int m_sendErrorNotifications = 0;
    char m_errorNotificationsAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_errorNotificationsOptions;
    int m_sendStatusNotifications = 0;
    char m_statusNotificationsAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_statusNotificationsOptions;
    int m_sendStatusReports = 0;
    SCA_ULONG m_statusReportsInterval = 0;
    char m_statusReportsAddress[SCA_NAME_SIZE] = {};
    SCA_EmailOptions m_statusReportsOptions;
    char m_guiGeometry[SCA_NAME_SIZE] = {};
    SCA_ULONG m_layoutId = 0;
    SCA_ULONG m_lastCatMode = 0;
    SCA_ULONG m_lastRepFormat = 0;
    SCA_ULONG m_lastRepMode = 0;
    // Signed, unlike the neighbouring fields, so that -1 fits. 0 is thus a remembered choice and
    // not the empty state.
    int m_lastSaveFormat = -1;
    int m_lastSaveType = -1;
    SCA_ULONG m_chartTextColor = 0;
    SCA_ULONG m_chartLineColor = 0;
    SCA_ULONG m_chartFillColor = 0;
    SCA_ULONG m_chartGridColor = 0;
    SCA_ULONG m_chartBorderColor = 0;
    SCA_ULONG m_chartBackgroundColor = 0;
    SCA_ULONG m_searchColumns = 0;
    SCA_ULONG m_currentCommandId = 0;
    SCA_List<SCA_KeyCommand*> m_shortcuts;
    // Built with the name its stored fields go by, so that string is as much a part of the stored
    // format as the names in Bind.
    SCA_ConfigObj m_advancedOptions{"AdvancedOptions"};
    SCA_ClsModuleList m_pluginList;
    SCA_ConfigObj m_exifTags{"ExifTags"};
    // The list gets the address of a configuration that is still being built. The members declared
    // above are ready at that moment, those below, such as m_excludeDirs and m_netDisks, are not.
    // The list's constructor may keep the pointer but must not read those members through it, and
    // moving this declaration changes which ones are ready.
    SCA_SearchRuleList m_rules{this};
    SCA_ConfigObj m_excludeDirs{"ExcludeDirs"};
    SCA_InputStats m_inputStats;
    SCA_SppUserList m_userList;
    SCA_NetDiskList m_netDisks;
    char m_serverUserName[SCA_NAME_SIZE] = {};
    char m_serverPassword[SCA_NAME_SIZE] = {};
    // For a listening port 0 means a free port picked by the system at each start, so clients have
    // no fixed number to connect to until another value is set.
    SCA_USHORT m_serverControlPort = 0;
    SCA_ULONG m_serverLogonMode = 0;
    int m_enableOsLogon = 0;
    SCA_USHORT m_webAccessPort = 0;
    int m_enableWebServer = 0;
    // Starts at 1, so that as long as nothing has been read or set the answer is HTTPS and not
    // plain HTTP.
    int m_webUseHttps = 1;
    char m_connectHostName[SCA_NAME_SIZE] = {};
    char m_connectUserName[SCA_NAME_SIZE] = {};
    char m_connectPassword[SCA_NAME_SIZE] = {};
    // Sized with SCA_PATH_SIZE, unlike the single host name in m_connectHostName, since it holds a
    // whole list of names.
    char m_netScanHosts[SCA_PATH_SIZE] = {};
    char m_netScanUserName[SCA_NAME_SIZE] = {};
    char m_netScanPassword[SCA_NAME_SIZE] = {};
    SCA_USHORT m_connectControlPort = 0;
    // Declared last and therefore destroyed first, while the lists and objects above still exist.
    SCA_CrashLog m_crashLog;
};
