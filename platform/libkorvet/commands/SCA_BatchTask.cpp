/*
 * Fills and stores the record of one batch task and tells from its process status whether it has
 * ended. The shares form a list, with a separate counter that is saved as a field.
 */
#include "SCA_BatchTask.h"

#include "SPP_CfgFields.h"
#include "SPP_CfgList.h"

void SCA_BatchTask::SetParentCommandName(const char* text)
{
    sca_set_record_text(m_parentCommandName, text);
}
void SCA_BatchTask::SetHostName(const char* text)
{
    sca_set_record_text(m_hostName, text);
}
void SCA_BatchTask::SetErrorText(const char* text)
{
    sca_set_record_text(m_errorText, text);
}

int SCA_BatchTask::AddShare(const char* shareName)
{
    if (!shareName || !m_shares.AddItemToTail(SCA_ULONG{0}, shareName))
        return 0;
    // Counted only after the list took the share, so a refused one leaves the count unchanged.
    ++m_shareCount;
    return 1;
}

int SCA_BatchTask::IsCompleted() const
{
    switch (m_processStatus) {
    case SCA_STATUS_FAILED:
    case SCA_STATUS_COMPLETED:
    case SCA_STATUS_CANCELED:
    case SCA_STATUS_COMPLETED_ERRORS:
    case SCA_STATUS_ABORTED: return 1;
    // Any other value, pending included, counts as unfinished; SCA_BatchCommandList::Load cancels
    // such tasks when their command was still running.
    default: return 0;
    }
}

int SCA_BatchTask::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!spp_write_fields(this, obj, secretForm))
        return 0;
    SCA_ConfigObj* shares = obj->AddConfigObj("ShareList");
    return shares && spp_write_value_list(m_shares, shares);
}

int SCA_BatchTask::Deserialize(SCA_ConfigObj* obj)
{
    if (!spp_read_fields(this, obj, "SCA_BatchTask::Deserialize"))
        return 0;
    SCA_ConfigObj* shares = nullptr;
    return obj->GetField("ShareList", &shares) ? spp_read_value_list(m_shares, shares) : 1;
}

int SCA_BatchTask::SetContent(SCA_BatchTask* other)
{
    return spp_copy_record(this, other);
}
