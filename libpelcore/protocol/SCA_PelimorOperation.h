// The operations of the control protocol, written once.
//
// SCA_PELIMOR_OPERATIONS(OP) calls OP once per operation, in interface order:
//   OP(number, name, access, fields...)
// - number: the operation's position among the command operations (1..117);
// - name: the request name, also the name of the interface operation, the
//   client proxy, the server handler and the agent operation;
// - access: who may call it, checked once where the protocol server
//   dispatches the request: SCA_PELIMOR_ANYONE (also before login),
//   SCA_PELIMOR_ANY_USER (any logged-in user), or the permission bits of
//   which the logged-in user needs one. Every row says it: a row that names
//   none of these is refused to everybody;
// - fields: the wire fields, each (direction, kind, name), in the order of the
//   operation's parameters. A request adds its IN fields in that order and a
//   reply carries its OUT fields in that order. That order carries the two
//   exceptions: "SetUserConfig" sends its object before "Flags", and
//   "GetSpaceMonitorListObj" takes its object out-parameter before its input.
//   "SetUserConfig"'s "Flags" names the parts it replaces; every bit set
//   (0xFFFFFFFF) is a configuration that takes the place of the whole one
//   (a restore, an import), and the server keeps the file it replaces aside
//   first. A save of some settings sends only its parts (the client's
//   options dialog 0x8421).
//
// Kinds: U32 and U64 numbers, STR a text of at most 259 bytes, PATH a text of
// at most 4095 bytes (the path-like fields), OBJ a child object named after
// the field. Texts are never cut: one over its limit fails the call.
//
// Parameters, from each field: IN U32 SCA_ULONG, IN STR/PATH const char*,
// IN OBJ SCA_ConfigObj*; OUT U32 SCA_ULONG*, OUT U64 SCA_UINT64*, OUT STR
// char[SCA_NAME_SIZE], OUT PATH char[SCA_PATH_SIZE], OUT OBJ SCA_ConfigObj**.
#pragma once

#include "SCA_Types.h"

// Permission bits of the server's users.
constexpr SCA_ULONG SCA_PERM_VIEW_REPORTS = 1;
constexpr SCA_ULONG SCA_PERM_ADD_REPORTS = 2;
constexpr SCA_ULONG SCA_PERM_DELETE_REPORT = 4;
constexpr SCA_ULONG SCA_PERM_CONFIG = 16;
constexpr SCA_ULONG SCA_PERM_SERVER = 32;
constexpr SCA_ULONG SCA_PERM_USERS = 64;
constexpr SCA_ULONG SCA_PERM_ADD_COMMAND = 128;
constexpr SCA_ULONG SCA_PERM_EDIT_COMMAND = 256;
constexpr SCA_ULONG SCA_PERM_DELETE_COMMAND = 512;
constexpr SCA_ULONG SCA_PERM_RUN = 1024;
constexpr SCA_ULONG SCA_PERM_ADD_JOB = 2048;
constexpr SCA_ULONG SCA_PERM_EDIT_JOB = 4096;
constexpr SCA_ULONG SCA_PERM_DELETE_JOBS = 8192;
// Browsing the server's disks and directories serves whoever edits commands
// or settings.
constexpr SCA_ULONG SCA_PERM_BROWSE = SCA_PERM_ADD_COMMAND | SCA_PERM_EDIT_COMMAND | SCA_PERM_CONFIG | SCA_PERM_SERVER;
// Every bit a right may use.
constexpr SCA_ULONG SCA_PERM_ALL_BITS = 0x3FFF;

// The access of the operations that need no permission bit. They lie
// outside the permission bits and the gate decides them without asking for
// a user's mask, so no mask can grant or stand for them.
constexpr SCA_ULONG SCA_PELIMOR_ANYONE = 0x80000000; // also before login
constexpr SCA_ULONG SCA_PELIMOR_ANY_USER = 0x40000000; // any logged-in user

// clang-format off
#define SCA_PELIMOR_OPERATIONS(OP) \
    OP(1, GetDebugLog, SCA_PELIMOR_ANY_USER, (IN, U32, LastMessageId), (IN, U32, Count), (OUT, U32, LogSessionId), \
       (OUT, OBJ, DebugLogObj)) \
    OP(2, ClearDebugLog, SCA_PERM_SERVER) \
    OP(3, LoginEx2, SCA_PELIMOR_ANYONE, (IN, OBJ, LoginData), (OUT, OBJ, LoginResults)) \
    OP(4, GetStatus, SCA_PELIMOR_ANYONE, (OUT, U32, Status)) \
    OP(5, GetStatusObj, SCA_PELIMOR_ANYONE, (OUT, OBJ, StatusObj)) \
    OP(6, GetStatusEx, SCA_PELIMOR_ANY_USER, (OUT, OBJ, ServerStatus), (OUT, OBJ, CommandsStatus), \
       (OUT, OBJ, MonitorsStatus)) \
    OP(7, GetServerInfo, SCA_PELIMOR_ANYONE, (OUT, U32, ServerProductType), (OUT, STR, ServerVersion), \
       (OUT, STR, ServerHostName)) \
    OP(8, GetServerInfoEx, SCA_PELIMOR_ANYONE, (OUT, U32, ServerProductType), (OUT, STR, ServerVersion), \
       (OUT, STR, ServerHostName), (OUT, U32, EnableOsLogon), (OUT, U32, ServerLogonMode)) \
    OP(9, GetServerCounters, SCA_PELIMOR_ANY_USER, (OUT, U32, TotalErrors), (OUT, U32, TotalFiles), \
       (OUT, U64, TotalSpace)) \
    OP(10, GetServiceInfo, SCA_PELIMOR_ANY_USER, (OUT, STR, ServiceHostName), (OUT, STR, ServiceUserName)) \
    OP(11, ResetTasksStatistics, SCA_PERM_SERVER) \
    OP(12, GetProductConfig, SCA_PELIMOR_ANY_USER, (OUT, OBJ, Config)) \
    OP(13, SetProductConfig, SCA_PERM_CONFIG, (IN, OBJ, Config)) \
    OP(14, GetUserConfig, SCA_PELIMOR_ANY_USER, (OUT, OBJ, Config)) \
    OP(15, SetUserConfig, SCA_PERM_CONFIG, (IN, OBJ, Config), (IN, U32, Flags)) \
    OP(16, GetCustomRulesObj, SCA_PELIMOR_ANY_USER, (OUT, OBJ, RuleSetObj)) \
    OP(17, SetCustomRulesObj, SCA_PERM_SERVER, (IN, OBJ, RuleSetObj)) \
    OP(18, SetupSmtpServer, SCA_PERM_SERVER, (IN, STR, ServerName), (IN, STR, UserName), (IN, STR, Password), \
       (IN, STR, SourceAddress), (IN, U32, Port), (IN, U32, ConnectMode), (IN, U32, SecureConnect), \
       (IN, U32, DoLogin), (IN, U32, DoVerify), (OUT, U32, Status)) \
    OP(19, GetSmtpServerSetup, SCA_PELIMOR_ANY_USER, (OUT, OBJ, ConfigObj)) \
    OP(20, TestSmtpServer, SCA_PELIMOR_ANY_USER, (OUT, U32, Status)) \
    OP(21, StopServer, SCA_PERM_SERVER) \
    OP(22, RestartServer, SCA_PERM_SERVER) \
    OP(23, Suspend, SCA_PERM_SERVER) \
    OP(24, StartWebServer, SCA_PERM_SERVER) \
    OP(25, StopWebServer, SCA_PERM_SERVER) \
    OP(26, GetDiskVolumeList, SCA_PERM_BROWSE, (OUT, OBJ, DiskListObj)) \
    OP(27, GetDirectory, SCA_PERM_BROWSE, (IN, PATH, Path), (IN, STR, Filter), (IN, U32, Flags), (IN, U32, Level), \
       (IN, U32, UpdateAttributes), (OUT, U32, StatusCode), (OUT, OBJ, DirectoryObj)) \
    OP(28, GetCommandCount, SCA_PELIMOR_ANY_USER, (OUT, U32, CommandCount)) \
    OP(29, GetCommandInfo, SCA_PELIMOR_ANY_USER, (IN, U32, Index), (OUT, U32, CommandId), (OUT, STR, Name), \
       (OUT, U32, Status)) \
    OP(30, GetCommandInfoByName, SCA_PELIMOR_ANY_USER, (IN, STR, CommandName), (OUT, U32, CommandId), \
       (OUT, U32, Status)) \
    OP(31, GetCommandStatus, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, U32, Status), (OUT, U32, TaskId)) \
    OP(32, GetCommandStatusEx, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, U32, Status), (OUT, U32, LastTaskId), \
       (OUT, U32, LastReportId), (OUT, U32, DupFiles), (OUT, U32, ErrorCount)) \
    OP(33, GetCommandStatusFull, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, U32, Status), \
       (OUT, U32, LastTaskId), (OUT, U32, LastReportId), (OUT, U32, DupFiles), (OUT, U32, ErrorCount), \
       (OUT, U32, PerfMode), (OUT, OBJ, StatusList)) \
    OP(34, GetCommandDebugStatus, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, OBJ, StatusObj)) \
    OP(35, IsCommandExists, SCA_PELIMOR_ANY_USER, (IN, STR, Name), (OUT, U32, Status), (OUT, U32, CommandId)) \
    OP(36, CopyCommand, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId), (IN, STR, NewName), (OUT, U32, NewCommandId)) \
    OP(37, RenameCommand, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId), (IN, STR, NewName)) \
    OP(38, GetCommandList, SCA_PELIMOR_ANY_USER, (OUT, OBJ, CommandListObj)) \
    OP(39, GetCommandInfoList, SCA_PELIMOR_ANY_USER, (OUT, OBJ, CommandListObj)) \
    OP(40, GetCommandStatusList, SCA_PELIMOR_ANY_USER, (OUT, U32, CommandsStatusId), (OUT, OBJ, StatusListObj)) \
    OP(41, AddCommand, SCA_PERM_ADD_COMMAND, (IN, STR, Name), (OUT, U32, NewCommandId)) \
    OP(42, DeleteCommand, SCA_PERM_DELETE_COMMAND, (IN, U32, CommandId)) \
    OP(43, MoveCommandUp, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId)) \
    OP(44, MoveCommandDown, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId)) \
    OP(45, GetCommandObj, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, OBJ, CommandObj)) \
    OP(46, SetCommandObj, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId), (IN, OBJ, CommandObj)) \
    OP(47, StartCommand, SCA_PERM_RUN, (IN, U32, CommandId), (IN, U32, StartMode), (IN, U32, DebugLevel), \
       (OUT, U32, TaskId)) \
    OP(48, PauseCommand, SCA_PERM_RUN, (IN, U32, CommandId)) \
    OP(49, ResumeCommand, SCA_PERM_RUN, (IN, U32, CommandId)) \
    OP(50, StopCommand, SCA_PERM_RUN, (IN, U32, CommandId)) \
    OP(51, SetCommandPerfMode, SCA_PERM_RUN, (IN, U32, CommandId), (IN, U32, PerfMode)) \
    OP(52, GetTaskStatusLabels, SCA_PELIMOR_ANY_USER, (IN, U32, TaskId), (OUT, OBJ, StatusLabels)) \
    OP(53, GetTaskStatusLabelsEx, SCA_PELIMOR_ANY_USER, (IN, U32, TaskId), (IN, U32, StatusMask), \
       (OUT, OBJ, StatusLabels)) \
    OP(54, PauseTask, SCA_PERM_RUN, (IN, U32, TaskId)) \
    OP(55, ResumeTask, SCA_PERM_RUN, (IN, U32, TaskId)) \
    OP(56, StopTask, SCA_PERM_RUN, (IN, U32, TaskId)) \
    OP(57, StopAllTasks, SCA_PERM_RUN) \
    OP(58, GetCommandResultsObj, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, OBJ, ResultsObj)) \
    OP(59, GetCommandErrorsObj, SCA_PELIMOR_ANY_USER, (IN, U32, CommandId), (OUT, OBJ, ErrorsObj)) \
    OP(60, GetCommandReportObj, SCA_PERM_VIEW_REPORTS, (IN, U32, CommandId), (OUT, OBJ, ReportObj)) \
    OP(61, GetReportIndexObj, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (OUT, U32, ReportsStatus), \
       (OUT, OBJ, ReportsIndexObj)) \
    OP(62, GetReportInfoObj, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportId), (OUT, OBJ, ReportInfoObj)) \
    OP(63, GetReportObj, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, U32, ReportId), (OUT, OBJ, ReportObj)) \
    OP(64, GetReportFileName, SCA_PERM_ADD_REPORTS, (IN, U32, ReportId), (OUT, PATH, ReportFileName)) \
    OP(65, GetNextReportFileName, SCA_PERM_ADD_REPORTS, (OUT, PATH, ReportFileName)) \
    OP(66, IsReportExists, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, STR, Date), (IN, STR, Time), \
       (IN, STR, HostName), (IN, STR, Label), (IN, STR, InputSignature), (OUT, U32, ReportId)) \
    OP(67, GetReportInfo, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, U32, ReportId), (OUT, U32, Status), \
       (OUT, STR, Date), (OUT, STR, Time), (OUT, U32, DupFiles)) \
    OP(68, AddReportObj, SCA_PERM_ADD_REPORTS, (IN, U32, ReportsMode), (IN, OBJ, ReportObj), (OUT, U32, pStatus), \
       (OUT, U32, pReportId)) \
    OP(69, ImportReport, SCA_PERM_ADD_REPORTS, (IN, U32, ReportsMode), (IN, PATH, FileName), (OUT, U32, pStatus), \
       (OUT, U32, pReportId)) \
    OP(70, DeleteReport, SCA_PERM_DELETE_REPORT, (IN, U32, ReportsMode), (IN, U32, ReportId)) \
    OP(71, AddReportView, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, U32, FilterActive), \
       (IN, U32, FilterMode), (IN, U32, FilterOperator), (IN, STR, FilterValue), (OUT, U32, ViewId)) \
    OP(72, AnalyzeReports, SCA_PERM_VIEW_REPORTS, (IN, U32, ViewId), (IN, U32, AnalysisMode)) \
    OP(73, GetReportViewObj, SCA_PERM_VIEW_REPORTS, (IN, U32, ViewId), (OUT, OBJ, ViewObj)) \
    OP(74, DeleteReportView, SCA_PERM_VIEW_REPORTS, (IN, U32, ViewId)) \
    OP(75, IsPeriodicJobExists, SCA_PELIMOR_ANY_USER, (IN, STR, JobName), (OUT, U32, Status)) \
    OP(76, GetPeriodicJobsObj, SCA_PELIMOR_ANY_USER, (OUT, OBJ, PeriodicJobs)) \
    OP(77, AddPeriodicJobObj, SCA_PERM_ADD_JOB, (IN, STR, JobName), (IN, OBJ, PeriodicJob)) \
    OP(78, GetPeriodicJobObj, SCA_PELIMOR_ANY_USER, (IN, U32, JobId), (OUT, OBJ, PeriodicJob)) \
    OP(79, SetPeriodicJobObj, SCA_PERM_EDIT_JOB, (IN, U32, JobId), (IN, OBJ, PeriodicJob)) \
    OP(80, DeletePeriodicJob, SCA_PERM_DELETE_JOBS, (IN, U32, JobId)) \
    OP(81, DeleteAllPeriodicJobs, SCA_PERM_DELETE_JOBS) \
    OP(82, GetBatchCommandsIndex, SCA_PELIMOR_ANY_USER, (OUT, OBJ, BatchCommandsIndex)) \
    OP(83, IsBatchCommandExists, SCA_PELIMOR_ANY_USER, (IN, STR, CommandName), (OUT, U32, Status)) \
    OP(84, AddBatchCommandObj, SCA_PERM_RUN, (IN, STR, CommandName), (IN, OBJ, BatchCommand)) \
    OP(85, GetBatchCommandObj, SCA_PELIMOR_ANY_USER, (IN, STR, CommandName), (OUT, OBJ, BatchCommand)) \
    OP(86, SetBatchCommandObj, SCA_PERM_RUN, (IN, STR, CommandName), (IN, OBJ, BatchCommand)) \
    OP(87, StartBatchCommand, SCA_PERM_RUN, (IN, STR, CommandName), (OUT, OBJ, TaskListObj)) \
    OP(88, StopBatchCommand, SCA_PERM_RUN, (IN, STR, CommandName)) \
    OP(89, GetBatchCommandTasks, SCA_PELIMOR_ANY_USER, (IN, STR, CommandName), (OUT, OBJ, TaskListObj)) \
    OP(90, GetBatchCommandStatus, SCA_PELIMOR_ANY_USER, (IN, STR, CommandName), (OUT, U32, SessionId), \
       (OUT, U32, ProcessStatus), (OUT, U32, TasksStatus), (OUT, U32, SubmittedTasks), (OUT, U32, CompletedTasks), \
       (OUT, U32, ErrorTasks)) \
    OP(91, DeleteBatchCommand, SCA_PERM_RUN, (IN, STR, CommandName)) \
    OP(92, DeleteAllBatchCommands, SCA_PERM_RUN) \
    OP(93, ConnectNetworkDrive, SCA_PERM_SERVER, (IN, PATH, LocalName), (IN, PATH, RemoteName), (IN, STR, UserName), \
       (IN, STR, Password), (OUT, U32, Status), (OUT, U32, ErrorCode)) \
    OP(94, DisconnectNetworkDrive, SCA_PERM_SERVER, (IN, STR, ResourceName), (IN, U32, Force), (OUT, U32, Status), \
       (OUT, U32, ErrorCode)) \
    OP(95, GetAvailableDiskLetters, SCA_PERM_BROWSE, (OUT, OBJ, Letters)) \
    OP(96, GetNetShareList, SCA_PELIMOR_ANY_USER, (OUT, OBJ, NetShareListObj)) \
    OP(97, SetNetShareList, SCA_PERM_SERVER, (IN, OBJ, NetShareListObj)) \
    OP(98, GetSpaceMonitorListObj, SCA_PELIMOR_ANY_USER, (OUT, OBJ, SpaceMonListObj), (IN, U32, AddRuntimeData)) \
    OP(99, GetSpaceMonitorsStatusObj, SCA_PELIMOR_ANY_USER, (OUT, OBJ, MonitorsStatus)) \
    OP(100, AddSpaceMonitorObj, SCA_PERM_SERVER, (IN, OBJ, SpaceMonObj)) \
    OP(101, SetSpaceMonitorObj, SCA_PERM_SERVER, (IN, U32, MonitorId), (IN, OBJ, SpaceMonObj)) \
    OP(102, GetSpaceMonitorObj, SCA_PELIMOR_ANY_USER, (IN, U32, MonitorId), (IN, U32, AddRuntimeData), \
       (OUT, OBJ, SpaceMonObj)) \
    OP(103, EnableSpaceMonitor, SCA_PERM_SERVER, (IN, U32, MonitorId), (IN, U32, Status)) \
    OP(104, EnableAllSpaceMonitors, SCA_PERM_SERVER, (IN, U32, Status), (OUT, U32, MonitorCount)) \
    OP(105, MoveSpaceMonitorUp, SCA_PERM_SERVER, (IN, U32, MonitorId)) \
    OP(106, MoveSpaceMonitorDown, SCA_PERM_SERVER, (IN, U32, MonitorId)) \
    OP(107, DeleteSpaceMonitor, SCA_PERM_SERVER, (IN, U32, MonitorId)) \
    OP(108, DeleteAllSpaceMonitors, SCA_PERM_SERVER) \
    OP(109, GetUserListObj, SCA_PELIMOR_ANY_USER, (OUT, OBJ, UserListObj)) \
    OP(110, IsUserExists, SCA_PELIMOR_ANY_USER, (IN, STR, UserName), (OUT, U32, Status)) \
    OP(111, AddUser, SCA_PERM_USERS, (IN, STR, UserName), (IN, STR, Password), (IN, U32, Permissions), \
       (OUT, U32, UserId)) \
    OP(112, GetUserObj, SCA_PELIMOR_ANY_USER, (IN, STR, UserName), (OUT, OBJ, UserObj)) \
    OP(113, SetUserObj, SCA_PERM_USERS, (IN, STR, UserName), (IN, OBJ, UserObj)) \
    OP(114, MoveUserUp, SCA_PERM_USERS, (IN, STR, UserName)) \
    OP(115, MoveUserDown, SCA_PERM_USERS, (IN, STR, UserName)) \
    OP(116, DeleteUser, SCA_PERM_USERS, (IN, STR, UserName)) \
    OP(117, DeleteAllUsers, SCA_PERM_USERS)
// clang-format on

// --- Applying a macro to each field of a row: SCA_PELIMOR_EACH(M, fields...)
// gives M(direction, kind, name) for every field, in order.
#define SCA_PELIMOR_PARENS ()
#define SCA_PELIMOR_EXPAND(...) SCA_PELIMOR_EXPAND3(SCA_PELIMOR_EXPAND3(SCA_PELIMOR_EXPAND3(__VA_ARGS__)))
#define SCA_PELIMOR_EXPAND3(...) SCA_PELIMOR_EXPAND2(SCA_PELIMOR_EXPAND2(SCA_PELIMOR_EXPAND2(__VA_ARGS__)))
#define SCA_PELIMOR_EXPAND2(...) SCA_PELIMOR_EXPAND1(SCA_PELIMOR_EXPAND1(SCA_PELIMOR_EXPAND1(__VA_ARGS__)))
#define SCA_PELIMOR_EXPAND1(...) __VA_ARGS__
#define SCA_PELIMOR_EACH(M, ...) __VA_OPT__(SCA_PELIMOR_EXPAND(SCA_PELIMOR_EACH_STEP(M, __VA_ARGS__)))
#define SCA_PELIMOR_EACH_STEP(M, field, ...)                                                                           \
    M field __VA_OPT__(SCA_PELIMOR_EACH_AGAIN SCA_PELIMOR_PARENS(M, __VA_ARGS__))
#define SCA_PELIMOR_EACH_AGAIN() SCA_PELIMOR_EACH_STEP

// Drops the first item of a list that begins with a comma.
#define SCA_PELIMOR_DROP_FIRST(...) SCA_PELIMOR_DROP_FIRST_(__VA_ARGS__)
#define SCA_PELIMOR_DROP_FIRST_(first, ...) __VA_ARGS__

// The parameter declaration of a field, with a leading comma.
#define SCA_PELIMOR_PARAM(dir, kind, name) SCA_PELIMOR_PARAM_##dir##_##kind(name)
#define SCA_PELIMOR_PARAM_IN_U32(name) , SCA_ULONG name
#define SCA_PELIMOR_PARAM_IN_STR(name) , const char* name
#define SCA_PELIMOR_PARAM_IN_PATH(name) , const char* name
#define SCA_PELIMOR_PARAM_IN_OBJ(name) , SCA_ConfigObj* name
#define SCA_PELIMOR_PARAM_OUT_U32(name) , SCA_ULONG* name
#define SCA_PELIMOR_PARAM_OUT_U64(name) , SCA_UINT64* name
#define SCA_PELIMOR_PARAM_OUT_STR(name) , char* name
#define SCA_PELIMOR_PARAM_OUT_PATH(name) , char* name
#define SCA_PELIMOR_PARAM_OUT_OBJ(name) , SCA_ConfigObj** name

// The parameter list of an operation's row.
#define SCA_PELIMOR_PARAMS(...) SCA_PELIMOR_DROP_FIRST(SCA_PELIMOR_EACH(SCA_PELIMOR_PARAM, __VA_ARGS__))

// Declares the interface operation of a row with the given tail
// ("= 0", "override").
#define SCA_PELIMOR_DECLARE(number, name, access, ...) int name(SCA_PELIMOR_PARAMS(__VA_ARGS__))

class SCA_ConfigObj;

// Direction and kind of a wire field.
constexpr SCA_ULONG SCA_PELIMOR_IN = 0;
constexpr SCA_ULONG SCA_PELIMOR_OUT = 1;
constexpr SCA_ULONG SCA_PELIMOR_U32 = 0;
constexpr SCA_ULONG SCA_PELIMOR_U64 = 1;
constexpr SCA_ULONG SCA_PELIMOR_STR = 2;
constexpr SCA_ULONG SCA_PELIMOR_PATH = 3;
constexpr SCA_ULONG SCA_PELIMOR_OBJ = 4;

struct SCA_PelimorField {
    SCA_ULONG direction; // SCA_PELIMOR_IN or SCA_PELIMOR_OUT
    SCA_ULONG kind; // SCA_PELIMOR_U32 ... SCA_PELIMOR_OBJ
    const char* name;
};

// One operation as the table gives it.
class SCA_PelimorOperation {
public:
    SCA_ULONG number;
    const char* name;
    int openBeforeLogin; // the access is SCA_PELIMOR_ANYONE
    SCA_ULONG access; // the table's access column
    const SCA_PelimorField* fields;
    SCA_ULONG fieldCount;

    // Buffer size of a text kind, terminator included (0 for other kinds).
    static SCA_ULONG TextSize(SCA_ULONG kind)
    {
        return kind == SCA_PELIMOR_PATH  ? SCA_ULONG(SCA_PATH_SIZE)
               : kind == SCA_PELIMOR_STR ? SCA_ULONG(SCA_NAME_SIZE)
                                         : 0;
    }

    // The permission bits of which the caller needs one; 0 when the access
    // names none (SCA_PELIMOR_ANYONE, SCA_PELIMOR_ANY_USER, or no right).
    SCA_ULONG Rights() const { return access & SCA_PERM_ALL_BITS; }

    // 1 when the access is one the server can decide: SCA_PELIMOR_ANYONE,
    // SCA_PELIMOR_ANY_USER, or permission bits alone and at least one.
    static constexpr int IsKnownAccess(SCA_ULONG access)
    {
        return access == SCA_PELIMOR_ANYONE || access == SCA_PELIMOR_ANY_USER ||
               (access != 0 && (access & ~SCA_PERM_ALL_BITS) == 0);
    }

    // The 117 operations in interface order.
    static const SCA_PelimorOperation* GetTable();
    static SCA_ULONG GetCount();
    // By request name (exact); nullptr for none.
    static const SCA_PelimorOperation* Find(const char* name);
};

// Index of each operation in the table: SCA_PELIMOR_OP_<name>.
enum SCA_PelimorOpIndex : SCA_ULONG {
#define SCA_PELIMOR_ENUM(number, name, ...) SCA_PELIMOR_OP_##name = (number)-1,
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_ENUM)
#undef SCA_PELIMOR_ENUM
        SCA_PELIMOR_OP_COUNT
};
