// Settings of the FTP client that the file pools use for remote inputs.
#pragma once

#include "SCA_Object.h"

class SCA_FtpClient : public SCA_Object {
public:
    SCA_FtpClient();

    SCA_ULONG GetConnectTimeout() const { return m_connectTimeout; }
    void SetConnectTimeout(SCA_ULONG v) { m_connectTimeout = v; }
    SCA_ULONG GetReplyTimeout() const { return m_replyTimeout; }
    void SetReplyTimeout(SCA_ULONG v) { m_replyTimeout = v; }
    SCA_ULONG GetFtpBlockSize() const { return m_ftpBlockSize; }
    void SetFtpBlockSize(SCA_ULONG v) { m_ftpBlockSize = v; }

private:
    // The transfer mode and byte count of the record; the transfer itself
    // keeps its own.
    [[maybe_unused]] SCA_ULONG m_mode = 0;
    char m_host[SCA_NAME_SIZE];
    char m_user[SCA_NAME_SIZE];
    char m_password[SCA_NAME_SIZE];
    char m_directory[SCA_PATH_SIZE];
    SCA_ULONG m_connectTimeout = 30000;
    SCA_ULONG m_replyTimeout = 60000;
    SCA_ULONG m_ftpBlockSize = 64 * 1024;
    [[maybe_unused]] SCA_UINT64 m_transferred = 0;
};
