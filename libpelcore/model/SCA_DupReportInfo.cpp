#include "SCA_DupReportInfo.h"

#include "SCA_ConfigObj.h"
#include "SCA_Format.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <cstring>
#include <new>

SCA_DupReportInfo::SCA_DupReportInfo()
{
    m_status = 1;
}

int SCA_DupReportInfo::Serialize(SCA_ConfigObj* o) const
{
    o->AddField("ReportId", m_reportId);
    o->AddField("GlobalId", m_globalId);
    o->AddField("CommandId", m_commandId);
    o->AddField("FileName", m_fileName.c_str());
    o->AddField("ReportStatus", m_reportStatus);
    o->AddField("AbsTime", m_absTime);
    o->AddField("StartTime", m_startTime);
    o->AddField("StopTime", m_stopTime);
    o->AddField("ProcessTime", m_processTime);
    o->AddField("FilesPerSec", m_filesPerSec);
    o->AddField("ErrorCount", m_errorCount);
    o->AddField("ProcessStatus", m_processStatus);
    o->AddField("StatusString", m_statusString);
    o->AddField("Date", m_date);
    o->AddField("Time", m_time);
    o->AddField("TotalDirs", m_totalDirs);
    o->AddField("TotalFiles", m_totalFiles);
    o->AddField("TotalSpace", m_totalSpace);
    o->AddField("DupSets", m_dupSets);
    o->AddField("DupFiles", m_dupFiles);
    o->AddField("DupSpace", m_dupSpace);
    o->AddField("ExcludedDirs", m_excludedDirs);
    o->AddField("ExcludedFiles", m_excludedFiles);
    o->AddField("ExcludedSpace", m_excludedSpace);
    o->AddField("ReportTitle", m_reportTitle);
    o->AddField("CommandName", m_commandName);
    o->AddField("Label", m_label);
    o->AddField("InputSignature", m_inputSignature);
    o->AddField("InputDescription", m_inputDescription);
    o->AddField("HostName", m_hostName);
    o->AddField("UserName", m_userName);
    return 1;
}

int SCA_DupReportInfo::Deserialize(SCA_ConfigObj* o)
{
    o->GetField("ReportId", &m_reportId);
    o->GetField("GlobalId", m_globalId, sizeof(m_globalId));
    o->GetField("CommandId", &m_commandId);
    int whole = 1;
    if (const char* path = o->GetFieldText("FileName")) {
        whole = SetFileName(path);
        if (!whole)
            m_fileName.clear();
    }
    o->GetField("ReportStatus", &m_reportStatus);
    o->GetField("AbsTime", &m_absTime);
    ReadShared(o, "StartTime", m_startTime);
    ReadShared(o, "StopTime", m_stopTime);
    ReadShared(o, "ProcessTime", m_processTime);
    ReadShared(o, "FilesPerSec", m_filesPerSec);
    ReadShared(o, "ErrorCount", m_errorCount);
    ReadShared(o, "ProcessStatus", m_processStatus);
    o->GetField("StatusString", m_statusString, sizeof(m_statusString));
    o->GetField("Date", m_date, sizeof(m_date));
    o->GetField("Time", m_time, sizeof(m_time));
    ReadShared(o, "TotalDirs", m_totalDirs);
    ReadShared(o, "TotalFiles", m_totalFiles);
    ReadShared(o, "TotalSpace", m_totalSpace);
    ReadShared(o, "DupSets", m_dupSets);
    ReadShared(o, "DupFiles", m_dupFiles);
    ReadShared(o, "DupSpace", m_dupSpace);
    ReadShared(o, "ExcludedDirs", m_excludedDirs);
    ReadShared(o, "ExcludedFiles", m_excludedFiles);
    ReadShared(o, "ExcludedSpace", m_excludedSpace);
    o->GetField("ReportTitle", m_reportTitle, sizeof(m_reportTitle));
    o->GetField("CommandName", m_commandName, sizeof(m_commandName));
    o->GetField("Label", m_label, sizeof(m_label));
    o->GetField("InputSignature", m_inputSignature, sizeof(m_inputSignature));
    o->GetField("InputDescription", m_inputDescription, sizeof(m_inputDescription));
    o->GetField("HostName", m_hostName, sizeof(m_hostName));
    o->GetField("UserName", m_userName, sizeof(m_userName));
    return whole;
}

int SCA_DupReportInfo::SetFileName(const char* path)
{
    if (!path) {
        m_fileName.clear();
        return 1;
    }
    std::size_t length = std::strlen(path);
    if (length >= SCA_PATH_SIZE)
        return 0;
    m_fileName.assign(path, length);
    return 1;
}

int SCA_DupReportInfo::SetContent(SCA_DupReportInfo* other)
{
    if (!other)
        return 0;
    SCA_ConfigObj temp("ReportInfo");
    if (!other->Serialize(&temp))
        return 0;
    return Deserialize(&temp);
}

SCA_DupReportInfo* SCA_DupReportInfo::Clone()
{
    auto* copy = new (std::nothrow) SCA_DupReportInfo;
    if (!copy)
        return nullptr;
    if (!copy->SetContent(this)) {
        copy->Destroy();
        return nullptr;
    }
    return copy;
}

int SCA_DupReportInfo::BuildStatusString(const char* prefix, char* buffer, SCA_ULONG size) const
{
    if (!buffer || size == 0)
        return 1;
    buffer[0] = 0;
    char text[SCA_PATH_SIZE];
    text[0] = 0;
    if (prefix)
        sca_set_record_text(text, prefix);
    std::size_t used = std::strlen(text);
    if (m_dupFiles == 0) {
        std::snprintf(text + used, sizeof(text) - used, "NA");
    } else {
        char space[64];
        SCA_FormatSize(m_dupSpace, space, sizeof(space));
        std::snprintf(text + used, sizeof(text) - used, SCA_FMT_UL " Duplicate%s, %s", m_dupFiles.Get(),
                      m_dupFiles == 1 ? "" : "s", space);
    }
    if (const char* mark = GetPartialMark()) {
        used = std::strlen(text);
        std::snprintf(text + used, sizeof(text) - used, " [%s]", mark);
    }
    sca_set_record_text(buffer, size, text);
    return 1;
}

void SCA_DupReportInfo::SetMoment(SCA_UINT64 absTime)
{
    m_absTime = absTime;
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    SCA_ConvertAbsTime(absTime, &date, &time);
    SCA_FormatDateString(&date, 3, "/", m_date, sizeof(m_date));
    SCA_FormatTimeString(&time, m_time, sizeof(m_time));
}

int SCA_DupReportInfo::IsComplete() const
{
    return GetPartialMark() ? 0 : 1;
}

const char* SCA_DupReportInfo::GetPartialMark() const
{
    const SCA_ULONG status = m_processStatus;
    if (status == SCA_STATUS_CANCELED)
        return "Partial - Search Stopped";
    if (status == SCA_STATUS_ABORTED)
        return "Partial - Search Failed";
    return nullptr;
}

int SCA_DupReportInfo::IsSameInputOf(SCA_DupReportInfo* other) const
{
    return other && m_inputSignature[0] && std::strcmp(m_hostName, other->m_hostName) == 0 &&
                   std::strcmp(m_inputSignature, other->m_inputSignature) == 0
               ? 1
               : 0;
}

int SCA_DupReportInfo::IsSameDataProcessed(SCA_DupReportInfo* other) const
{
    if (!other)
        return 0;
    return m_commandId == other->m_commandId && std::strcmp(m_hostName, other->m_hostName) == 0 &&
                   std::strcmp(m_inputSignature, other->m_inputSignature) == 0
               ? 1
               : 0;
}
