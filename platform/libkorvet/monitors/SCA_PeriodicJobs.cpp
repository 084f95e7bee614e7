/*
 * Manages the periodic jobs of a list that owns them. AddJobA creates the job itself and lends it
 * to the caller; it stays the list's until DeleteJob or ClearAll removes it. Saving and loading go
 * through the shared list helpers, which call back into each job.
 */
#include "SCA_PeriodicJobs.h"

#include "SPP_CfgList.h"

#include <cstdio>
#include <memory>

SCA_PeriodicJobs::~SCA_PeriodicJobs()
{
    ClearAll();
}

int SCA_PeriodicJobs::AddJobA(const char* name, SCA_PeriodicJob** job)
{
    auto created = std::make_unique<SCA_PeriodicJob>(name);
    SCA_ULONG id = SCA_NONE;
    if (!AddItemToTail(created.get(), name, &id))
        return 0;
    auto* j = created.release();
    // The list picks the id while adding, so the job can learn it only now; DeleteJob later finds
    // the job by this id.
    j->SetJobId(id);
    if (job)
        *job = j;
    return 1;
}

int SCA_PeriodicJobs::DeleteJob(SCA_ULONG jobId)
{
    SCA_PeriodicJob* j = nullptr;
    if (!DeleteItem(jobId, &j))
        return 0;
    if (j)
        j->Destroy();
    return 1;
}

int SCA_PeriodicJobs::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_PeriodicJobs::IsCommandScheduled(SCA_ULONG cmdId, char* text, SCA_ULONG size) const
{
    for (auto& item : *this) {
        SCA_PeriodicJob* j = item.element;
        // Disabled jobs do not count, so the first enabled job with the command supplies the text,
        // such as "Nightly - Running"; without a match text stays untouched.
        if (!j || !j->IsEnabled() || !j->IsCommandScheduled(cmdId))
            continue;
        if (text && size) {
            char status[SCA_NAME_SIZE];
            j->BuildStatusString(status, sizeof(status));
            std::snprintf(text, size, "%s - %s", j->GetJobName(), status);
        }
        return 1;
    }
    return 0;
}

int SCA_PeriodicJobs::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj,
                          [secretForm](SCA_PeriodicJob* j, SCA_ConfigObj* c) { return j->Serialize(c, secretForm); });
}

int SCA_PeriodicJobs::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_list(
        *this, obj, [] { return new SCA_PeriodicJob(); },
        [](SCA_PeriodicJob* j, SCA_ConfigObj* c) { return j->Deserialize(c); },
        [](SCA_PeriodicJob* j) { return j->GetJobName(); });
}
