// The operations of the control protocol, written once.
//
// SCA_PELIMOR_OPERATIONS(OP) calls OP once per operation, in interface order:
//   OP(number, name, open, rights, fields...)
// - number: the operation's position among the command operations (1..117);
// - name: the request name, also the name of the interface operation, the
//   client proxy, the server handler and the agent operation;
// - open: 1 for the operations a connection may call before it has logged in;
// - rights: the permission bits of which the user needs one (0: login only);
//   the agent checks them;
// - fields: the wire fields, each (direction, kind, name), in the order of the
//   operation's parameters. A request adds its IN fields in that order and a
//   reply carries its OUT fields in that order. That order carries the two
//   exceptions: "SetUserConfig" sends its object before "Flags", and
//   "GetSpaceMonitorListObj" takes its object out-parameter before its input.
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

// clang-format off
#define SCA_PELIMOR_OPERATIONS(OP) \
    OP(1, GetDebugLog, 0, 0, (IN, U32, LastMessageId), (IN, U32, Count), (OUT, U32, LogSessionId), (OUT, OBJ, DebugLogObj)) \
    OP(2, ClearDebugLog, 0, SCA_PERM_SERVER) \
    OP(3, LoginEx2, 1, 0, (IN, OBJ, LoginData), (OUT, OBJ, LoginResults)) \
    OP(4, GetStatus, 1, 0, (OUT, U32, Status)) \
    OP(5, GetStatusObj, 1, 0, (OUT, OBJ, StatusObj)) \
    OP(6, GetStatusEx, 0, 0, (OUT, OBJ, ServerStatus), (OUT, OBJ, CommandsStatus), (OUT, OBJ, MonitorsStatus)) \
    OP(7, GetServerInfo, 1, 0, (OUT, U32, ServerProductType), (OUT, STR, ServerVersion), (OUT, STR, ServerHostName)) \
    OP(8, GetServerInfoEx, 1, 0, (OUT, U32, ServerProductType), (OUT, STR, ServerVersion), (OUT, STR, ServerHostName), \
       (OUT, U32, EnableOsLogon), (OUT, U32, ServerLogonMode)) \
    OP(9, GetServerCounters, 0, 0, (OUT, U32, TotalErrors), (OUT, U32, TotalFiles), (OUT, U64, TotalSpace)) \
    OP(10, GetServiceInfo, 0, 0, (OUT, STR, ServiceHostName), (OUT, STR, ServiceUserName)) \
    OP(11, ResetTasksStatistics, 0, SCA_PERM_SERVER) \
    OP(12, GetProductConfig, 0, 0, (OUT, OBJ, Config)) \
    OP(13, SetProductConfig, 0, SCA_PERM_CONFIG, (IN, OBJ, Config)) \
    OP(14, GetUserConfig, 0, 0, (OUT, OBJ, Config)) \
    OP(15, SetUserConfig, 0, SCA_PERM_CONFIG, (IN, OBJ, Config), (IN, U32, Flags)) \
    OP(16, GetCustomRulesObj, 0, 0, (OUT, OBJ, RuleSetObj)) \
    OP(17, SetCustomRulesObj, 0, SCA_PERM_SERVER, (IN, OBJ, RuleSetObj)) \
    OP(18, SetupSmtpServer, 0, SCA_PERM_SERVER, (IN, STR, ServerName), (IN, STR, UserName), (IN, STR, Password), \
       (IN, STR, SourceAddress), (IN, U32, Port), (IN, U32, ConnectMode), (IN, U32, SecureConnect), (IN, U32, DoLogin), \
       (IN, U32, DoVerify), (OUT, U32, Status)) \
    OP(19, GetSmtpServerSetup, 0, 0, (OUT, OBJ, ConfigObj)) \
    OP(20, TestSmtpServer, 0, 0, (OUT, U32, Status)) \
    OP(21, StopServer, 0, SCA_PERM_SERVER) \
    OP(22, RestartServer, 0, SCA_PERM_SERVER) \
    OP(23, Suspend, 0, SCA_PERM_SERVER) \
    OP(24, StartWebServer, 0, SCA_PERM_SERVER) \
    OP(25, StopWebServer, 0, SCA_PERM_SERVER) \
    OP(26, GetDiskVolumeList, 0, SCA_PERM_BROWSE, (OUT, OBJ, DiskListObj)) \
    OP(27, GetDirectory, 0, SCA_PERM_BROWSE, (IN, PATH, Path), (IN, STR, Filter), (IN, U32, Flags), (IN, U32, Level), \
       (IN, U32, UpdateAttributes), (OUT, U32, StatusCode), (OUT, OBJ, DirectoryObj)) \
    OP(28, GetCommandCount, 0, 0, (OUT, U32, CommandCount)) \
    OP(29, GetCommandInfo, 0, 0, (IN, U32, Index), (OUT, U32, CommandId), (OUT, STR, Name), (OUT, U32, Status)) \
    OP(30, GetCommandInfoByName, 0, 0, (IN, STR, CommandName), (OUT, U32, CommandId), (OUT, U32, Status)) \
    OP(31, GetCommandStatus, 0, 0, (IN, U32, CommandId), (OUT, U32, Status), (OUT, U32, TaskId)) \
    OP(32, GetCommandStatusEx, 0, 0, (IN, U32, CommandId), (OUT, U32, Status), (OUT, U32, LastTaskId), \
       (OUT, U32, LastReportId), (OUT, U32, DupFiles), (OUT, U32, ErrorCount)) \
    OP(33, GetCommandStatusFull, 0, 0, (IN, U32, CommandId), (OUT, U32, Status), (OUT, U32, LastTaskId), \
       (OUT, U32, LastReportId), (OUT, U32, DupFiles), (OUT, U32, ErrorCount), (OUT, U32, PerfMode), \
       (OUT, OBJ, StatusList)) \
    OP(34, GetCommandDebugStatus, 0, 0, (IN, U32, CommandId), (OUT, OBJ, StatusObj)) \
    OP(35, IsCommandExists, 0, 0, (IN, STR, Name), (OUT, U32, Status), (OUT, U32, CommandId)) \
    OP(36, CopyCommand, 0, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId), (IN, STR, NewName), (OUT, U32, NewCommandId)) \
    OP(37, RenameCommand, 0, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId), (IN, STR, NewName)) \
    OP(38, GetCommandList, 0, 0, (OUT, OBJ, CommandListObj)) \
    OP(39, GetCommandInfoList, 0, 0, (OUT, OBJ, CommandListObj)) \
    OP(40, GetCommandStatusList, 0, 0, (OUT, U32, CommandsStatusId), (OUT, OBJ, StatusListObj)) \
    OP(41, AddCommand, 0, SCA_PERM_ADD_COMMAND, (IN, STR, Name), (OUT, U32, NewCommandId)) \
    OP(42, DeleteCommand, 0, SCA_PERM_DELETE_COMMAND, (IN, U32, CommandId)) \
    OP(43, MoveCommandUp, 0, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId)) \
    OP(44, MoveCommandDown, 0, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId)) \
    OP(45, GetCommandObj, 0, 0, (IN, U32, CommandId), (OUT, OBJ, CommandObj)) \
    OP(46, SetCommandObj, 0, SCA_PERM_EDIT_COMMAND, (IN, U32, CommandId), (IN, OBJ, CommandObj)) \
    OP(47, StartCommand, 0, SCA_PERM_RUN, (IN, U32, CommandId), (IN, U32, StartMode), (IN, U32, DebugLevel), \
       (OUT, U32, TaskId)) \
    OP(48, PauseCommand, 0, SCA_PERM_RUN, (IN, U32, CommandId)) \
    OP(49, ResumeCommand, 0, SCA_PERM_RUN, (IN, U32, CommandId)) \
    OP(50, StopCommand, 0, SCA_PERM_RUN, (IN, U32, CommandId)) \
    OP(51, SetCommandPerfMode, 0, SCA_PERM_RUN, (IN, U32, CommandId), (IN, U32, PerfMode)) \
    OP(52, GetTaskStatusLabels, 0, 0, (IN, U32, TaskId), (OUT, OBJ, StatusLabels)) \
    OP(53, GetTaskStatusLabelsEx, 0, 0, (IN, U32, TaskId), (IN, U32, StatusMask), (OUT, OBJ, StatusLabels)) \
    OP(54, PauseTask, 0, SCA_PERM_RUN, (IN, U32, TaskId)) \
    OP(55, ResumeTask, 0, SCA_PERM_RUN, (IN, U32, TaskId)) \
    OP(56, StopTask, 0, SCA_PERM_RUN, (IN, U32, TaskId)) \
    OP(57, StopAllTasks, 0, SCA_PERM_RUN) \
    OP(58, GetCommandResultsObj, 0, 0, (IN, U32, CommandId), (OUT, OBJ, ResultsObj)) \
    OP(59, GetCommandErrorsObj, 0, 0, (IN, U32, CommandId), (OUT, OBJ, ErrorsObj)) \
    OP(60, GetCommandReportObj, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, CommandId), (OUT, OBJ, ReportObj)) \
    OP(61, GetReportIndexObj, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (OUT, U32, ReportsStatus), \
       (OUT, OBJ, ReportsIndexObj)) \
    OP(62, GetReportInfoObj, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportId), (OUT, OBJ, ReportInfoObj)) \
    OP(63, GetReportObj, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, U32, ReportId), (OUT, OBJ, ReportObj)) \
    OP(64, GetReportFileName, 0, SCA_PERM_ADD_REPORTS, (IN, U32, ReportId), (OUT, PATH, ReportFileName)) \
    OP(65, GetNextReportFileName, 0, SCA_PERM_ADD_REPORTS, (OUT, PATH, ReportFileName)) \
    OP(66, IsReportExists, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, STR, Date), (IN, STR, Time), \
       (IN, STR, HostName), (IN, STR, Label), (IN, STR, InputSignature), (OUT, U32, ReportId)) \
    OP(67, GetReportInfo, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, U32, ReportId), (OUT, U32, Status), \
       (OUT, STR, Date), (OUT, STR, Time), (OUT, U32, DupFiles)) \
    OP(68, AddReportObj, 0, SCA_PERM_ADD_REPORTS, (IN, U32, ReportsMode), (IN, OBJ, ReportObj), (OUT, U32, pStatus), \
       (OUT, U32, pReportId)) \
    OP(69, ImportReport, 0, SCA_PERM_ADD_REPORTS, (IN, U32, ReportsMode), (IN, PATH, FileName), (OUT, U32, pStatus), \
       (OUT, U32, pReportId)) \
    OP(70, DeleteReport, 0, SCA_PERM_DELETE_REPORT, (IN, U32, ReportsMode), (IN, U32, ReportId)) \
    OP(71, AddReportView, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ReportsMode), (IN, U32, FilterActive), \
       (IN, U32, FilterMode), (IN, U32, FilterOperator), (IN, STR, FilterValue), (OUT, U32, ViewId)) \
    OP(72, AnalyzeReports, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ViewId), (IN, U32, AnalysisMode)) \
    OP(73, GetReportViewObj, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ViewId), (OUT, OBJ, ViewObj)) \
    OP(74, DeleteReportView, 0, SCA_PERM_VIEW_REPORTS, (IN, U32, ViewId)) \
    OP(75, IsPeriodicJobExists, 0, 0, (IN, STR, JobName), (OUT, U32, Status)) \
    OP(76, GetPeriodicJobsObj, 0, 0, (OUT, OBJ, PeriodicJobs)) \
    OP(77, AddPeriodicJobObj, 0, SCA_PERM_ADD_JOB, (IN, STR, JobName), (IN, OBJ, PeriodicJob)) \
    OP(78, GetPeriodicJobObj, 0, 0, (IN, U32, JobId), (OUT, OBJ, PeriodicJob)) \
    OP(79, SetPeriodicJobObj, 0, SCA_PERM_EDIT_JOB, (IN, U32, JobId), (IN, OBJ, PeriodicJob)) \
    OP(80, DeletePeriodicJob, 0, SCA_PERM_DELETE_JOBS, (IN, U32, JobId)) \
    OP(81, DeleteAllPeriodicJobs, 0, SCA_PERM_DELETE_JOBS) \
    OP(82, GetBatchCommandsIndex, 0, 0, (OUT, OBJ, BatchCommandsIndex)) \
    OP(83, IsBatchCommandExists, 0, 0, (IN, STR, CommandName), (OUT, U32, Status)) \
    OP(84, AddBatchCommandObj, 0, SCA_PERM_RUN, (IN, STR, CommandName), (IN, OBJ, BatchCommand)) \
    OP(85, GetBatchCommandObj, 0, 0, (IN, STR, CommandName), (OUT, OBJ, BatchCommand)) \
    OP(86, SetBatchCommandObj, 0, SCA_PERM_RUN, (IN, STR, CommandName), (IN, OBJ, BatchCommand)) \
    OP(87, StartBatchCommand, 0, SCA_PERM_RUN, (IN, STR, CommandName), (OUT, OBJ, TaskListObj)) \
    OP(88, StopBatchCommand, 0, SCA_PERM_RUN, (IN, STR, CommandName)) \
    OP(89, GetBatchCommandTasks, 0, 0, (IN, STR, CommandName), (OUT, OBJ, TaskListObj)) \
    OP(90, GetBatchCommandStatus, 0, 0, (IN, STR, CommandName), (OUT, U32, SessionId), (OUT, U32, ProcessStatus), \
       (OUT, U32, TasksStatus), (OUT, U32, SubmittedTasks), (OUT, U32, CompletedTasks), (OUT, U32, ErrorTasks)) \
    OP(91, DeleteBatchCommand, 0, SCA_PERM_RUN, (IN, STR, CommandName)) \
    OP(92, DeleteAllBatchCommands, 0, SCA_PERM_RUN) \
    OP(93, ConnectNetworkDrive, 0, SCA_PERM_SERVER, (IN, PATH, LocalName), (IN, PATH, RemoteName), (IN, STR, UserName), \
       (IN, STR, Password), (OUT, U32, Status), (OUT, U32, ErrorCode)) \
    OP(94, DisconnectNetworkDrive, 0, SCA_PERM_SERVER, (IN, STR, ResourceName), (IN, U32, Force), (OUT, U32, Status), \
       (OUT, U32, ErrorCode)) \
    OP(95, GetAvailableDiskLetters, 0, SCA_PERM_BROWSE, (OUT, OBJ, Letters)) \
    OP(96, GetNetShareList, 0, 0, (OUT, OBJ, NetShareListObj)) \
    OP(97, SetNetShareList, 0, SCA_PERM_SERVER, (IN, OBJ, NetShareListObj)) \
    OP(98, GetSpaceMonitorListObj, 0, 0, (OUT, OBJ, SpaceMonListObj), (IN, U32, AddRuntimeData)) \
    OP(99, GetSpaceMonitorsStatusObj, 0, 0, (OUT, OBJ, MonitorsStatus)) \
    OP(100, AddSpaceMonitorObj, 0, SCA_PERM_SERVER, (IN, OBJ, SpaceMonObj)) \
    OP(101, SetSpaceMonitorObj, 0, SCA_PERM_SERVER, (IN, U32, MonitorId), (IN, OBJ, SpaceMonObj)) \
    OP(102, GetSpaceMonitorObj, 0, 0, (IN, U32, MonitorId), (IN, U32, AddRuntimeData), (OUT, OBJ, SpaceMonObj)) \
    OP(103, EnableSpaceMonitor, 0, SCA_PERM_SERVER, (IN, U32, MonitorId), (IN, U32, Status)) \
    OP(104, EnableAllSpaceMonitors, 0, SCA_PERM_SERVER, (IN, U32, Status), (OUT, U32, MonitorCount)) \
    OP(105, MoveSpaceMonitorUp, 0, SCA_PERM_SERVER, (IN, U32, MonitorId)) \
    OP(106, MoveSpaceMonitorDown, 0, SCA_PERM_SERVER, (IN, U32, MonitorId)) \
    OP(107, DeleteSpaceMonitor, 0, SCA_PERM_SERVER, (IN, U32, MonitorId)) \
    OP(108, DeleteAllSpaceMonitors, 0, SCA_PERM_SERVER) \
    OP(109, GetUserListObj, 0, 0, (OUT, OBJ, UserListObj)) \
    OP(110, IsUserExists, 0, 0, (IN, STR, UserName), (OUT, U32, Status)) \
    OP(111, AddUser, 0, SCA_PERM_USERS, (IN, STR, UserName), (IN, STR, Password), (IN, U32, Permissions), \
       (OUT, U32, UserId)) \
    OP(112, GetUserObj, 0, 0, (IN, STR, UserName), (OUT, OBJ, UserObj)) \
    OP(113, SetUserObj, 0, SCA_PERM_USERS, (IN, STR, UserName), (IN, OBJ, UserObj)) \
    OP(114, MoveUserUp, 0, SCA_PERM_USERS, (IN, STR, UserName)) \
    OP(115, MoveUserDown, 0, SCA_PERM_USERS, (IN, STR, UserName)) \
    OP(116, DeleteUser, 0, SCA_PERM_USERS, (IN, STR, UserName)) \
    OP(117, DeleteAllUsers, 0, SCA_PERM_USERS)
// clang-format on

// --- Applying a macro to each field of a row: SCA_PELIMOR_EACH(M, fields...)
// gives M(direction, kind, name) for every field, in order.
#define SCA_PELIMOR_PARENS ()
#define SCA_PELIMOR_EXPAND(...) SCA_PELIMOR_EXPAND3(SCA_PELIMOR_EXPAND3(SCA_PELIMOR_EXPAND3(__VA_ARGS__)))
#define SCA_PELIMOR_EXPAND3(...) SCA_PELIMOR_EXPAND2(SCA_PELIMOR_EXPAND2(SCA_PELIMOR_EXPAND2(__VA_ARGS__)))
#define SCA_PELIMOR_EXPAND2(...) SCA_PELIMOR_EXPAND1(SCA_PELIMOR_EXPAND1(SCA_PELIMOR_EXPAND1(__VA_ARGS__)))
#define SCA_PELIMOR_EXPAND1(...) __VA_ARGS__
#define SCA_PELIMOR_EACH(M, ...) __VA_OPT__(SCA_PELIMOR_EXPAND(SCA_PELIMOR_EACH_STEP(M, __VA_ARGS__)))
#define SCA_PELIMOR_EACH_STEP(M, field, ...) M field __VA_OPT__(SCA_PELIMOR_EACH_AGAIN SCA_PELIMOR_PARENS(M, __VA_ARGS__))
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
#define SCA_PELIMOR_DECLARE(number, name, open, rights, ...) int name(SCA_PELIMOR_PARAMS(__VA_ARGS__))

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
    SCA_ULONG direction;  // SCA_PELIMOR_IN or SCA_PELIMOR_OUT
    SCA_ULONG kind;       // SCA_PELIMOR_U32 ... SCA_PELIMOR_OBJ
    const char* name;
};

// One operation as the table gives it.
class SCA_PelimorOperation {
public:
    SCA_ULONG number;
    const char* name;
    int openBeforeLogin;
    SCA_ULONG rights;
    const SCA_PelimorField* fields;
    SCA_ULONG fieldCount;

    // Buffer size of a text kind, terminator included (0 for other kinds).
    static SCA_ULONG TextSize(SCA_ULONG kind)
    {
        return kind == SCA_PELIMOR_PATH ? SCA_ULONG(SCA_PATH_SIZE)
                                        : kind == SCA_PELIMOR_STR ? SCA_ULONG(SCA_NAME_SIZE) : 0;
    }

    // The 117 operations in interface order.
    static const SCA_PelimorOperation* GetTable();
    static SCA_ULONG GetCount();
    // By request name (exact); nullptr for none.
    static const SCA_PelimorOperation* Find(const char* name);
};

// Index of each operation in the table: SCA_PELIMOR_OP_<name>.
enum SCA_PelimorOpIndex : SCA_ULONG {
#define SCA_PELIMOR_ENUM(number, name, ...) SCA_PELIMOR_OP_##name = (number) - 1,
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_ENUM)
#undef SCA_PELIMOR_ENUM
    SCA_PELIMOR_OP_COUNT
};
