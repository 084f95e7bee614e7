// Operations whose server side lives in other files; until then they answer
// ERR.
#include "SCA_PelimorAgent.h"

int SCA_PelimorAgent::GetCommandResultsObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandResultsObj");
}

int SCA_PelimorAgent::GetCommandErrorsObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandErrorsObj");
}

int SCA_PelimorAgent::GetCommandReportObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandReportObj");
}

int SCA_PelimorAgent::GetReportIndexObj(SCA_ULONG, SCA_ULONG*, SCA_ConfigObj**)
{
    return NotBuilt("GetReportIndexObj");
}

int SCA_PelimorAgent::GetReportInfoObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetReportInfoObj");
}

int SCA_PelimorAgent::GetReportObj(SCA_ULONG, SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetReportObj");
}

int SCA_PelimorAgent::GetReportFileName(SCA_ULONG, char*)
{
    return NotBuilt("GetReportFileName");
}

int SCA_PelimorAgent::GetNextReportFileName(char*)
{
    return NotBuilt("GetNextReportFileName");
}

int SCA_PelimorAgent::IsReportExists(SCA_ULONG, const char*, const char*, const char*, const char*, const char*, SCA_ULONG*)
{
    return NotBuilt("IsReportExists");
}

int SCA_PelimorAgent::GetReportInfo(SCA_ULONG, SCA_ULONG, SCA_ULONG*, char*, char*, SCA_ULONG*)
{
    return NotBuilt("GetReportInfo");
}

int SCA_PelimorAgent::AddReportObj(SCA_ULONG, SCA_ConfigObj*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("AddReportObj");
}

int SCA_PelimorAgent::ImportReport(SCA_ULONG, const char*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("ImportReport");
}

int SCA_PelimorAgent::DeleteReport(SCA_ULONG, SCA_ULONG)
{
    return NotBuilt("DeleteReport");
}

int SCA_PelimorAgent::AddReportView(SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG, const char*, SCA_ULONG*)
{
    return NotBuilt("AddReportView");
}

int SCA_PelimorAgent::AnalyzeReports(SCA_ULONG, SCA_ULONG)
{
    return NotBuilt("AnalyzeReports");
}

int SCA_PelimorAgent::GetReportViewObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetReportViewObj");
}

int SCA_PelimorAgent::DeleteReportView(SCA_ULONG)
{
    return NotBuilt("DeleteReportView");
}

int SCA_PelimorAgent::IsPeriodicJobExists(const char*, SCA_ULONG*)
{
    return NotBuilt("IsPeriodicJobExists");
}

int SCA_PelimorAgent::GetPeriodicJobsObj(SCA_ConfigObj**)
{
    return NotBuilt("GetPeriodicJobsObj");
}

int SCA_PelimorAgent::AddPeriodicJobObj(const char*, SCA_ConfigObj*)
{
    return NotBuilt("AddPeriodicJobObj");
}

int SCA_PelimorAgent::GetPeriodicJobObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetPeriodicJobObj");
}

int SCA_PelimorAgent::SetPeriodicJobObj(SCA_ULONG, SCA_ConfigObj*)
{
    return NotBuilt("SetPeriodicJobObj");
}

int SCA_PelimorAgent::DeletePeriodicJob(SCA_ULONG)
{
    return NotBuilt("DeletePeriodicJob");
}

int SCA_PelimorAgent::DeleteAllPeriodicJobs()
{
    return NotBuilt("DeleteAllPeriodicJobs");
}

int SCA_PelimorAgent::GetBatchCommandsIndex(SCA_ConfigObj**)
{
    return NotBuilt("GetBatchCommandsIndex");
}

int SCA_PelimorAgent::IsBatchCommandExists(const char*, SCA_ULONG*)
{
    return NotBuilt("IsBatchCommandExists");
}

int SCA_PelimorAgent::AddBatchCommandObj(const char*, SCA_ConfigObj*)
{
    return NotBuilt("AddBatchCommandObj");
}

int SCA_PelimorAgent::GetBatchCommandObj(const char*, SCA_ConfigObj**)
{
    return NotBuilt("GetBatchCommandObj");
}

int SCA_PelimorAgent::SetBatchCommandObj(const char*, SCA_ConfigObj*)
{
    return NotBuilt("SetBatchCommandObj");
}

int SCA_PelimorAgent::StartBatchCommand(const char*, SCA_ConfigObj**)
{
    return NotBuilt("StartBatchCommand");
}

int SCA_PelimorAgent::StopBatchCommand(const char*)
{
    return NotBuilt("StopBatchCommand");
}

int SCA_PelimorAgent::GetBatchCommandTasks(const char*, SCA_ConfigObj**)
{
    return NotBuilt("GetBatchCommandTasks");
}

int SCA_PelimorAgent::GetBatchCommandStatus(const char*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("GetBatchCommandStatus");
}

int SCA_PelimorAgent::DeleteBatchCommand(const char*)
{
    return NotBuilt("DeleteBatchCommand");
}

int SCA_PelimorAgent::DeleteAllBatchCommands()
{
    return NotBuilt("DeleteAllBatchCommands");
}

int SCA_PelimorAgent::ConnectNetworkDrive(const char*, const char*, const char*, const char*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("ConnectNetworkDrive");
}

int SCA_PelimorAgent::DisconnectNetworkDrive(const char*, SCA_ULONG, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("DisconnectNetworkDrive");
}

int SCA_PelimorAgent::GetAvailableDiskLetters(SCA_ConfigObj**)
{
    return NotBuilt("GetAvailableDiskLetters");
}

int SCA_PelimorAgent::GetNetShareList(SCA_ConfigObj**)
{
    return NotBuilt("GetNetShareList");
}

int SCA_PelimorAgent::SetNetShareList(SCA_ConfigObj*)
{
    return NotBuilt("SetNetShareList");
}

int SCA_PelimorAgent::GetSpaceMonitorListObj(SCA_ConfigObj**, SCA_ULONG)
{
    return NotBuilt("GetSpaceMonitorListObj");
}

int SCA_PelimorAgent::GetSpaceMonitorsStatusObj(SCA_ConfigObj**)
{
    return NotBuilt("GetSpaceMonitorsStatusObj");
}

int SCA_PelimorAgent::AddSpaceMonitorObj(SCA_ConfigObj*)
{
    return NotBuilt("AddSpaceMonitorObj");
}

int SCA_PelimorAgent::SetSpaceMonitorObj(SCA_ULONG, SCA_ConfigObj*)
{
    return NotBuilt("SetSpaceMonitorObj");
}

int SCA_PelimorAgent::GetSpaceMonitorObj(SCA_ULONG, SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetSpaceMonitorObj");
}

int SCA_PelimorAgent::EnableSpaceMonitor(SCA_ULONG, SCA_ULONG)
{
    return NotBuilt("EnableSpaceMonitor");
}

int SCA_PelimorAgent::EnableAllSpaceMonitors(SCA_ULONG, SCA_ULONG*)
{
    return NotBuilt("EnableAllSpaceMonitors");
}

int SCA_PelimorAgent::MoveSpaceMonitorUp(SCA_ULONG)
{
    return NotBuilt("MoveSpaceMonitorUp");
}

int SCA_PelimorAgent::MoveSpaceMonitorDown(SCA_ULONG)
{
    return NotBuilt("MoveSpaceMonitorDown");
}

int SCA_PelimorAgent::DeleteSpaceMonitor(SCA_ULONG)
{
    return NotBuilt("DeleteSpaceMonitor");
}

int SCA_PelimorAgent::DeleteAllSpaceMonitors()
{
    return NotBuilt("DeleteAllSpaceMonitors");
}

int SCA_PelimorAgent::GetUserListObj(SCA_ConfigObj**)
{
    return NotBuilt("GetUserListObj");
}

int SCA_PelimorAgent::IsUserExists(const char*, SCA_ULONG*)
{
    return NotBuilt("IsUserExists");
}

int SCA_PelimorAgent::AddUser(const char*, const char*, SCA_ULONG, SCA_ULONG*)
{
    return NotBuilt("AddUser");
}

int SCA_PelimorAgent::GetUserObj(const char*, SCA_ConfigObj**)
{
    return NotBuilt("GetUserObj");
}

int SCA_PelimorAgent::SetUserObj(const char*, SCA_ConfigObj*)
{
    return NotBuilt("SetUserObj");
}

int SCA_PelimorAgent::MoveUserUp(const char*)
{
    return NotBuilt("MoveUserUp");
}

int SCA_PelimorAgent::MoveUserDown(const char*)
{
    return NotBuilt("MoveUserDown");
}

int SCA_PelimorAgent::DeleteUser(const char*)
{
    return NotBuilt("DeleteUser");
}

int SCA_PelimorAgent::DeleteAllUsers()
{
    return NotBuilt("DeleteAllUsers");
}

