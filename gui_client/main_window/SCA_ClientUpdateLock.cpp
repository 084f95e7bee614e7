/*
 * Raises the window's m_updateLock count for as long as the object lives, so nested locks add up.
 */
#include "SCA_ClientUpdateLock.h"

#include "SCA_PelimorCln.h"

SCA_ClientUpdateLock::SCA_ClientUpdateLock(SCA_PelimorCln* window) : m_window(window)
{
    m_status = 1;
    if (m_window)
        ++m_window->m_updateLock;
}

SCA_ClientUpdateLock::~SCA_ClientUpdateLock()
{
    if (m_window && m_window->m_updateLock != 0)
        --m_window->m_updateLock;
}
