/*
 * Holds the settings of one search command: rules, pacing delays, and the texts for its report.
 * The text setters share one copy helper that cuts on a character boundary and turns null into
 * empty text; its result is ignored, so callers are not told of a cut.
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
    // Without an explicit user, the rules fall back to the one this command holds.
    return GetSearchRules()->Init(config, user ? user : GetUserConfig(), params);
}

void SCA_SearchCommand::SetPerfMode(SCA_ULONG mode)
{
    m_perfMode = mode;
    // Both delays derive from the mode, so they are refreshed with it to stay in step.
    SPP_GetPerfModeDelays(mode, &m_fileDelay, &m_blockDelay);
}

void SCA_SearchCommand::SetLastSearchDate(const char* text)
{
    SCA_KorvetCopyText(m_lastSearchDate, text, sizeof(m_lastSearchDate));
}

void SCA_SearchCommand::SetLastSearchTime(const char* text)
{
    SCA_KorvetCopyText(m_lastSearchTime, text, sizeof(m_lastSearchTime));
}

void SCA_SearchCommand::SetReportTitle(const char* text)
{
    SCA_KorvetCopyText(m_reportTitle, text, sizeof(m_reportTitle));
}

void SCA_SearchCommand::SetHostName(const char* text)
{
    SCA_KorvetCopyText(m_hostName, text, sizeof(m_hostName));
}

void SCA_SearchCommand::SetSaveReportFile(const char* text)
{
    SCA_KorvetCopyText(m_saveReportFile, text, sizeof(m_saveReportFile));
}

void SCA_SearchCommand::SetSendReportAddress(const char* text)
{
    SCA_KorvetCopyText(m_sendReportAddress, text, sizeof(m_sendReportAddress));
}
