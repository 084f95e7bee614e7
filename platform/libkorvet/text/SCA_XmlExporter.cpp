/*
 * Gathers XML lines in memory and saves them as one file. AddLine appends to m_text, and SaveFile
 * puts the declaration in front of that text as it writes. Saving does not clear the text, so it
 * can be saved again or extended.
 */
#include "SCA_XmlExporter.h"

#include "SCA_ConfigObj.h"
#include "SCA_EmailOptions.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped.
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 fails too, since retrying might never end; errno then stays as it was.
        if (n <= 0)
            return 0;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 1;
}

std::string DirectoryOf(const std::string& path)
{
    // "/etc/a.xml" gives "/etc", "/a.xml" gives "/" and "a.xml" gives ".".
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

SCA_XmlExporter::SCA_XmlExporter(SPP_Config* config) : m_config(config)
{
    m_status = 1;
}

SCA_XmlExporter::~SCA_XmlExporter() = default;

int SCA_XmlExporter::AddLine(SCA_ULONG level, const char* text)
{
    // Level 2 gives four blanks; an empty line gets none.
    if (text && *text)
        m_text.append(static_cast<std::size_t>(level) * 2, ' ');
    if (text)
        m_text += text;
    m_text += '\n';
    return 1;
}

int SCA_XmlExporter::AddEmailOptions(SCA_ULONG level, const char* name, SCA_EmailOptions* options)
{
    if (!name || !*name || !options)
        return 0;
    std::string tag = Escape(name);
    // The chain stops at the first line that fails, and the lines before it stay in the text.
    return AddString(level, "<%s>", tag.c_str()) &&
           AddString(level + 1, "<subject>%s</subject>", Escape(options->GetSubject()).c_str()) &&
           AddString(level + 1, "<format>" SCA_FMT_UL "</format>", options->GetFormat()) &&
           AddString(level + 1, "<flags>" SCA_FMT_UL "</flags>", options->GetFlags()) &&
           AddString(level + 1, "<supported-flags>" SCA_FMT_UL "</supported-flags>", options->GetSupportedFlags()) &&
           AddString(level + 1, "<supported-formats>" SCA_FMT_UL "</supported-formats>",
                     options->GetSupportedFormats()) &&
           AddString(level, "</%s>", tag.c_str());
}

int SCA_XmlExporter::AddExcludeDirs(SCA_ULONG level, SCA_ConfigObj* excludeDirs)
{
    if (!excludeDirs || !AddString(level, "<exclude>"))
        return 0;
    for (SCA_Field* f = excludeDirs->GetHead(); f; f = f->GetNext()) {
        // Nested objects are not directories.
        if (f->IsConfigObj())
            continue;
        if (!AddString(level + 1, "<directory>%s</directory>", Escape(f->GetName()).c_str()))
            return 0;
    }
    return AddString(level, "</exclude>");
}

int SCA_XmlExporter::SaveFile(const char* path, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!path || !*path) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    std::string target(path);
    // The temporary file is in the target's directory because rename works only within one file
    // system. mkstemp replaces the X's in place, so tmpl then holds the real name.
    std::string tmpl = DirectoryOf(target) + "/.xml-XXXXXX";
    int fd = mkstemp(tmpl.data());
    int err = 0;
    if (fd < 0) {
        err = errno;
    } else {
        // Cleared so that a write that returns 0 is reported as EIO and not as some older error.
        errno = 0;
        // The declaration goes out without its ending null. mkstemp creates the file for its owner
        // only, hence fchmod, and fsync puts the data on disk before the rename makes it visible.
        if (!WriteAll(fd, kDeclaration, sizeof(kDeclaration) - 1) || !WriteAll(fd, m_text.data(), m_text.size()) ||
            fchmod(fd, 0644) != 0 || fsync(fd) != 0)
            err = errno ? errno : EIO;
        // The descriptor is closed on failure too, but the first error is the one kept.
        if (close(fd) != 0 && !err)
            err = errno;
        if (!err && rename(tmpl.c_str(), target.c_str()) != 0)
            err = errno;
        if (err)
            unlink(tmpl.c_str());
    }
    if (err) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlExporter::SaveFile: cannot write %s - %s", SCA_ShownName(path).c_str(),
                   std::strerror(err));
        if (error)
            *error = static_cast<SCA_ULONG>(err);
        return 0;
    }
    // The rename is durable only once the directory is on disk too.
    int dfd = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not change the result, as the new file is already in place.
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 1;
}
