/*
 * Ties one session Lock to one Unlock over the object's scope; a null session makes both steps
 * no-ops.
 */
#include "SCA_ClientUpdateLock.h"

#include "SCA_ClientSession.h"

SCA_ClientUpdateLock::SCA_ClientUpdateLock(SCA_ClientSession* session) : m_session(session)
{
    m_status = 1;
    if (m_session)
        m_session->Lock();
}

SCA_ClientUpdateLock::~SCA_ClientUpdateLock()
{
    if (m_session)
        m_session->Unlock();
}
