/*
 * Implements the search command's members that do more than read or store a value. Init hands the
 * rules a user and the parameters, SetPerfMode derives the two delays, and the text setters pass
 * their fixed-size member with its size to sca_set_record_text.
 */
#include "SCA_SearchCommand.h"

#include "SCA_KorvetText.h"

SCA_SearchCommand::SCA_SearchCommand(SPP_ConfigUser* user) : SPP_Command(user)
{
    m_status = 1;
}

SCA_SearchCommand::~SCA_SearchCommand() = default;

int SCA_SearchCommand::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    // A null user falls back to the command's own user configuration. The rule list's result is
    // returned unchanged.
    return GetSearchRules()->Init(config, user ? user : GetUserConfig(), params);
}

void SCA_SearchCommand::SetPerfMode(SCA_ULONG mode)
{
    m_perfMode = mode;
    // Both delays are replaced, so a custom SetFileDelay or SetBlockDelay has to come after this
    // call.
    SPP_GetPerfModeDelays(mode, &m_fileDelay, &m_blockDelay);
}

void SCA_SearchCommand::SetLastSearchDate(const char* text)
{
    // sizeof gives the buffer size because the member is an array; for a pointer member it would
    // give the pointer's size.
    sca_set_record_text(m_lastSearchDate, sizeof(m_lastSearchDate), text);
}

void SCA_SearchCommand::SetLastSearchTime(const char* text)
{
    sca_set_record_text(m_lastSearchTime, sizeof(m_lastSearchTime), text);
}

void SCA_SearchCommand::SetReportTitle(const char* text)
{
    sca_set_record_text(m_reportTitle, sizeof(m_reportTitle), text);
}

void SCA_SearchCommand::SetHostName(const char* text)
{
    sca_set_record_text(m_hostName, sizeof(m_hostName), text);
}

void SCA_SearchCommand::SetSaveReportFile(const char* text)
{
    sca_set_record_text(m_saveReportFile, sizeof(m_saveReportFile), text);
}

void SCA_SearchCommand::SetSendReportAddress(const char* text)
{
    sca_set_record_text(m_sendReportAddress, sizeof(m_sendReportAddress), text);
}
