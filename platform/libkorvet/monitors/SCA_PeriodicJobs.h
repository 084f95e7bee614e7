// The periodic jobs of a user configuration: item id = job id, item name =
// job name. The list owns its jobs.
#pragma once

#include "SCA_List.h"
#include "SCA_PeriodicJob.h"

class SCA_PeriodicJobs : public SCA_List<SCA_PeriodicJob*> {
public:
    SCA_PeriodicJobs() = default;
    ~SCA_PeriodicJobs() override;

    int GetJobA(SCA_ULONG jobId, SCA_PeriodicJob** job) const { return GetItem(jobId, job); }
    int GetJobA(const char* name, SCA_PeriodicJob** job) const { return GetItem(name, job); }
    // 1 when a job has exactly this name (an empty name is looked up like
    // any other; a null name gives 0).
    int IsJobExists(const char* name) const { return name && GetListItem(name) ? 1 : 0; }

    // A new job of that name under the list's next id (also its JobId).
    int AddJobA(const char* name, SCA_PeriodicJob** job);
    int DeleteJob(SCA_ULONG jobId);
    int ClearAll();

    // 1 when an enabled job starts the command; text (when given) gets that
    // job's name and status.
    int IsCommandScheduled(SCA_ULONG cmdId, char* text, SCA_ULONG size) const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    // Replaces the list by the jobs of obj.
    int Deserialize(SCA_ConfigObj* obj);
};
