/*
 * Collects text lines in memory and writes them through one descriptor to a temporary file, which
 * takes the target's place at the end. The calls run Open, then AddHeaderUtf8 before the first
 * WriteLine, then Commit; Discard drops the document instead, and Open starts with it too. m_fd
 * tells whether a document is open, m_temp names the file still to be removed, and m_failed
 * remembers a failed write so that Commit does not rename a cut-off document.
 */
#include "SCA_DupSummaryOutput.h"

#include "SCA_TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

} // namespace

int SCA_DupSummaryOutput::Open(const char* target, SCA_ULONG* error)
{
    Discard();
    if (!target || !*target) {
        if (error)
            *error = ENOENT;
        return 0;
    }
    struct stat st;
    if (::lstat(target, &st) == 0 && (!S_ISREG(st.st_mode) || ::access(target, W_OK) != 0)) {
        // The document replaces the target by a rename: a link or a file the
        // user may not write would be replaced rather than written.
        if (error)
            *error = S_ISREG(st.st_mode) ? EACCES : EISDIR;
        return 0;
    }
    std::string temp;
    if (!SCA_CreateTempBeside(target, ".pelmr-summary-", &temp, error))
        return 0;
    int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno);
        ::unlink(temp.c_str());
        return 0;
    }
    m_fd = fd;
    m_temp = temp;
    m_target = target;
    m_failed = 0;
    // The extra 8192 bytes leave room for the line that crosses kBufferSize, so a line of ordinary
    // length does not make the buffer grow before WriteLine flushes it.
    m_buffer.reserve(kBufferSize + 8192);
    return 1;
}

int SCA_DupSummaryOutput::AddHeaderUtf8()
{
    if (m_fd < 0)
        return 0;
    m_buffer.append("\xEF\xBB\xBF");
    return 1;
}

int SCA_DupSummaryOutput::WriteLine(const std::string& text)
{
    if (m_fd < 0 || m_failed)
        return 0;
    m_buffer.append(text);
    m_buffer.push_back('\n');
    return m_buffer.size() >= kBufferSize ? Flush() : 1;
}

int SCA_DupSummaryOutput::Flush()
{
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = 1;
            m_buffer.clear();
            return 0;
        }
        // A write may take fewer bytes than it was given, so the next round goes on from done.
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
    return 1;
}

int SCA_DupSummaryOutput::Commit(SCA_ULONG* error)
{
    if (m_fd < 0)
        return 0;
    int ok = !m_failed && Flush();
    // The close stands left of the && so that it runs even after a failed flush, and its own error
    // also prevents the rename.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok && !SCA_CommitTempFile(m_temp, m_target.c_str(), error))
        ok = 0;
    else if (!ok && error)
        *error = EIO;
    if (!ok)
        ::unlink(m_temp.c_str());
    m_temp.clear();
    m_buffer.clear();
    return ok;
}

void SCA_DupSummaryOutput::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
    m_buffer.clear();
}
