/*
 * Starts the client's settings with its four text fields empty.
 */
#include "SCA_FtpClient.h"

SCA_FtpClient::SCA_FtpClient()
{
    m_host[0] = m_user[0] = m_password[0] = m_directory[0] = 0;
    m_status = 1;
}
