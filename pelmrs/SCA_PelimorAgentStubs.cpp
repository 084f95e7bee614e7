// Operations whose server side lives in other files; until then they answer
// ERR.
#include "SCA_PelimorAgent.h"

// CheckAccess runs first and the && stops there when it gives 0, so NotBuilt is reached only by a
// caller that passed the check. Keep this order, or a refused caller would be answered by NotBuilt
// instead.
int SCA_PelimorAgent::GetCommandResultsObj(SCA_ULONG, SCA_ConfigObj**)
{
    // The && yields a truth value, so the method returns exactly 0 or 1: a 2 from NotBuilt, say,
    // would come back as 1.
    return CheckAccess(SCA_PELIMOR_OP_GetCommandResultsObj) && NotBuilt("GetCommandResultsObj");
}

// The pointer parameter has no name, so the body cannot write to it. The caller's pointer holds
// after the call what it held before, and a caller that means to test it has to set it to null
// first.
int SCA_PelimorAgent::GetCommandErrorsObj(SCA_ULONG, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetCommandErrorsObj) && NotBuilt("GetCommandErrorsObj");
}

int SCA_PelimorAgent::GetCommandReportObj(SCA_ULONG, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetCommandReportObj) && NotBuilt("GetCommandReportObj");
}

// Both outputs stay as the caller left them, which makes the returned int the sole result to go
// by.
int SCA_PelimorAgent::GetReportIndexObj(SCA_ULONG, SCA_ULONG*, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetReportIndexObj) && NotBuilt("GetReportIndexObj");
}

int SCA_PelimorAgent::GetReportInfoObj(SCA_ULONG, SCA_ConfigObj**)
{
    // The constant and the text both repeat the method's name: the first tells CheckAccess which
    // operation is asked for, the second goes to NotBuilt. A method copied from this one needs
    // both changed, or it is checked as a different operation.
    return CheckAccess(SCA_PELIMOR_OP_GetReportInfoObj) && NotBuilt("GetReportInfoObj");
}

int SCA_PelimorAgent::GetReportObj(SCA_ULONG, SCA_ULONG, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetReportObj) && NotBuilt("GetReportObj");
}

// The char* buffer is not filled, not even with a terminating zero, so reading it as text after
// the call is valid only if the caller put a text there.
int SCA_PelimorAgent::GetReportFileName(SCA_ULONG, char*)
{
    return CheckAccess(SCA_PELIMOR_OP_GetReportFileName) && NotBuilt("GetReportFileName");
}

int SCA_PelimorAgent::GetNextReportFileName(char*)
{
    return CheckAccess(SCA_PELIMOR_OP_GetNextReportFileName) && NotBuilt("GetNextReportFileName");
}

// Five text parameters of one type stand in a row, so the compiler would not notice two of them
// swapped at a call. Their order has to be compared with the declaration by eye.
int SCA_PelimorAgent::IsReportExists(SCA_ULONG, const char*, const char*, const char*, const char*, const char*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_IsReportExists) && NotBuilt("IsReportExists");
}

// None of the pointers is followed, so this body accepts null for any of them and leaves whatever
// they point at unchanged.
int SCA_PelimorAgent::GetReportInfo(SCA_ULONG, SCA_ULONG, SCA_ULONG*, char*, char*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_GetReportInfo) && NotBuilt("GetReportInfo");
}

// The object passed in is neither read, changed nor freed here, so its ownership stays where it
// was before the call.
int SCA_PelimorAgent::AddReportObj(SCA_ULONG, SCA_ConfigObj*, SCA_ULONG*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_AddReportObj) && NotBuilt("AddReportObj");
}

int SCA_PelimorAgent::ImportReport(SCA_ULONG, const char*, SCA_ULONG*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_ImportReport) && NotBuilt("ImportReport");
}

// The ids are ignored, so a valid one and an unknown one get the same answer once access is
// granted.
int SCA_PelimorAgent::DeleteReport(SCA_ULONG, SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteReport) && NotBuilt("DeleteReport");
}

int SCA_PelimorAgent::AddReportView(SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG, const char*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_AddReportView) && NotBuilt("AddReportView");
}

int SCA_PelimorAgent::AnalyzeReports(SCA_ULONG, SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_AnalyzeReports) && NotBuilt("AnalyzeReports");
}

int SCA_PelimorAgent::GetReportViewObj(SCA_ULONG, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetReportViewObj) && NotBuilt("GetReportViewObj");
}

// With a single id and no output, success or failure is all this signature can tell a caller.
int SCA_PelimorAgent::DeleteReportView(SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteReportView) && NotBuilt("DeleteReportView");
}

// The returned int speaks of the call itself, while the yes or no belongs in the SCA_ULONG output,
// which is left unset here. A 0 returned must therefore not be read as "no such job".
int SCA_PelimorAgent::IsPeriodicJobExists(const char*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_IsPeriodicJobExists) && NotBuilt("IsPeriodicJobExists");
}

int SCA_PelimorAgent::GetPeriodicJobsObj(SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetPeriodicJobsObj) && NotBuilt("GetPeriodicJobsObj");
}

int SCA_PelimorAgent::AddPeriodicJobObj(const char*, SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_AddPeriodicJobObj) && NotBuilt("AddPeriodicJobObj");
}

int SCA_PelimorAgent::GetPeriodicJobObj(SCA_ULONG, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetPeriodicJobObj) && NotBuilt("GetPeriodicJobObj");
}

// The parameter is a plain SCA_ConfigObj*, an input, where the matching getter has SCA_ConfigObj**
// for an object handed back. The difference of one star decides who supplies the object.
int SCA_PelimorAgent::SetPeriodicJobObj(SCA_ULONG, SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_SetPeriodicJobObj) && NotBuilt("SetPeriodicJobObj");
}

int SCA_PelimorAgent::DeletePeriodicJob(SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_DeletePeriodicJob) && NotBuilt("DeletePeriodicJob");
}

// There are no arguments to check, so CheckAccess is the one condition evaluated before the second
// call.
int SCA_PelimorAgent::DeleteAllPeriodicJobs()
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteAllPeriodicJobs) && NotBuilt("DeleteAllPeriodicJobs");
}

int SCA_PelimorAgent::GetBatchCommandsIndex(SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetBatchCommandsIndex) && NotBuilt("GetBatchCommandsIndex");
}

int SCA_PelimorAgent::IsBatchCommandExists(const char*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_IsBatchCommandExists) && NotBuilt("IsBatchCommandExists");
}

int SCA_PelimorAgent::AddBatchCommandObj(const char*, SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_AddBatchCommandObj) && NotBuilt("AddBatchCommandObj");
}

// Batch commands are addressed by name, whereas the periodic job methods for get, set and delete
// take a numeric id.
int SCA_PelimorAgent::GetBatchCommandObj(const char*, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetBatchCommandObj) && NotBuilt("GetBatchCommandObj");
}

int SCA_PelimorAgent::SetBatchCommandObj(const char*, SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_SetBatchCommandObj) && NotBuilt("SetBatchCommandObj");
}

int SCA_PelimorAgent::StartBatchCommand(const char*, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_StartBatchCommand) && NotBuilt("StartBatchCommand");
}

int SCA_PelimorAgent::StopBatchCommand(const char*)
{
    return CheckAccess(SCA_PELIMOR_OP_StopBatchCommand) && NotBuilt("StopBatchCommand");
}

int SCA_PelimorAgent::GetBatchCommandTasks(const char*, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetBatchCommandTasks) && NotBuilt("GetBatchCommandTasks");
}

// Six outputs of the same type follow the name, so a swapped pair would compile without a warning;
// all six keep the caller's values here.
int SCA_PelimorAgent::GetBatchCommandStatus(const char*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_GetBatchCommandStatus) && NotBuilt("GetBatchCommandStatus");
}

int SCA_PelimorAgent::DeleteBatchCommand(const char*)
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteBatchCommand) && NotBuilt("DeleteBatchCommand");
}

int SCA_PelimorAgent::DeleteAllBatchCommands()
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteAllBatchCommands) && NotBuilt("DeleteAllBatchCommands");
}

int SCA_PelimorAgent::ConnectNetworkDrive(const char*, const char*, const char*, const char*, SCA_ULONG*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_ConnectNetworkDrive) && NotBuilt("ConnectNetworkDrive");
}

int SCA_PelimorAgent::DisconnectNetworkDrive(const char*, SCA_ULONG, SCA_ULONG*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_DisconnectNetworkDrive) && NotBuilt("DisconnectNetworkDrive");
}

// No lock is taken and no member is touched directly in this body; whatever state is consulted is
// consulted inside the two calls.
int SCA_PelimorAgent::GetAvailableDiskLetters(SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetAvailableDiskLetters) && NotBuilt("GetAvailableDiskLetters");
}

int SCA_PelimorAgent::GetNetShareList(SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetNetShareList) && NotBuilt("GetNetShareList");
}

int SCA_PelimorAgent::SetNetShareList(SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_SetNetShareList) && NotBuilt("SetNetShareList");
}

// The output pointer comes before the plain number here, while in GetSpaceMonitorObj it comes
// last.
int SCA_PelimorAgent::GetSpaceMonitorListObj(SCA_ConfigObj**, SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_GetSpaceMonitorListObj) && NotBuilt("GetSpaceMonitorListObj");
}

int SCA_PelimorAgent::GetSpaceMonitorsStatusObj(SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetSpaceMonitorsStatusObj) && NotBuilt("GetSpaceMonitorsStatusObj");
}

int SCA_PelimorAgent::AddSpaceMonitorObj(SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_AddSpaceMonitorObj) && NotBuilt("AddSpaceMonitorObj");
}

int SCA_PelimorAgent::SetSpaceMonitorObj(SCA_ULONG, SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_SetSpaceMonitorObj) && NotBuilt("SetSpaceMonitorObj");
}

int SCA_PelimorAgent::GetSpaceMonitorObj(SCA_ULONG, SCA_ULONG, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetSpaceMonitorObj) && NotBuilt("GetSpaceMonitorObj");
}

// Two plain numbers of the same type are passed, the id first, so swapped arguments would still
// compile.
int SCA_PelimorAgent::EnableSpaceMonitor(SCA_ULONG, SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_EnableSpaceMonitor) && NotBuilt("EnableSpaceMonitor");
}

int SCA_PelimorAgent::EnableAllSpaceMonitors(SCA_ULONG, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_EnableAllSpaceMonitors) && NotBuilt("EnableAllSpaceMonitors");
}

int SCA_PelimorAgent::MoveSpaceMonitorUp(SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_MoveSpaceMonitorUp) && NotBuilt("MoveSpaceMonitorUp");
}

int SCA_PelimorAgent::MoveSpaceMonitorDown(SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_MoveSpaceMonitorDown) && NotBuilt("MoveSpaceMonitorDown");
}

int SCA_PelimorAgent::DeleteSpaceMonitor(SCA_ULONG)
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteSpaceMonitor) && NotBuilt("DeleteSpaceMonitor");
}

int SCA_PelimorAgent::DeleteAllSpaceMonitors()
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteAllSpaceMonitors) && NotBuilt("DeleteAllSpaceMonitors");
}

int SCA_PelimorAgent::GetUserListObj(SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetUserListObj) && NotBuilt("GetUserListObj");
}

int SCA_PelimorAgent::IsUserExists(const char*, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_IsUserExists) && NotBuilt("IsUserExists");
}

// The text arguments are not copied or kept by this body, so the caller may release them as soon
// as the call returns.
int SCA_PelimorAgent::AddUser(const char*, const char*, SCA_ULONG, SCA_ULONG*)
{
    return CheckAccess(SCA_PELIMOR_OP_AddUser) && NotBuilt("AddUser");
}

int SCA_PelimorAgent::GetUserObj(const char*, SCA_ConfigObj**)
{
    return CheckAccess(SCA_PELIMOR_OP_GetUserObj) && NotBuilt("GetUserObj");
}

int SCA_PelimorAgent::SetUserObj(const char*, SCA_ConfigObj*)
{
    return CheckAccess(SCA_PELIMOR_OP_SetUserObj) && NotBuilt("SetUserObj");
}

int SCA_PelimorAgent::MoveUserUp(const char*)
{
    return CheckAccess(SCA_PELIMOR_OP_MoveUserUp) && NotBuilt("MoveUserUp");
}

int SCA_PelimorAgent::MoveUserDown(const char*)
{
    return CheckAccess(SCA_PELIMOR_OP_MoveUserDown) && NotBuilt("MoveUserDown");
}

int SCA_PelimorAgent::DeleteUser(const char*)
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteUser) && NotBuilt("DeleteUser");
}

// The whole list is meant by the absence of a name, so the operation constant is what sets this
// call apart from DeleteUser in the access check.
int SCA_PelimorAgent::DeleteAllUsers()
{
    return CheckAccess(SCA_PELIMOR_OP_DeleteAllUsers) && NotBuilt("DeleteAllUsers");
}

