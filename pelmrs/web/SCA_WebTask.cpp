/*
 * Sets the inherited m_status to 1; m_taskStatus separately starts at 10.
 */
#include "SCA_WebTask.h"

SCA_WebTask::SCA_WebTask(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_ULONG type)
    : SCA_ThreadObj(0), m_config(config), m_user(user), m_params(params), m_type(type)
{
    m_status = 1;
}
