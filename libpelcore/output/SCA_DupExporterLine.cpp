/*
 * Runs a report export from start to end and supplies the set, name, time and category helpers
 * that the format writers share. DoExportPlain, DoExportZip and DoExportList each pick one target,
 * reset the failure state through BeginTarget and call the writer's ExportDocument. Its lines come
 * back through WriteLine, which sends them to the list, the file buffer or the archive entry. A
 * refused line sets m_writeFailed, so the export fails even if the writer ignored WriteLine's
 * result. File and archive output goes to a temporary name that is renamed over the target only
 * after every step succeeded.
 */
#include "SCA_DupExporterLine.h"

#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_File.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SortCategories.h"
#include "SCA_StringList.h"
#include "SCA_System.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_Utf8.h"
#include "SCA_ZipFile.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"
#include "SPP_DateString.h"
#include "SPP_Product.h"
#include "SPP_ReportSaveName.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Lines collect here before they go to the file in large writes.
constexpr std::size_t kFileBufferSize = 256 * 1024;
// Attempts at a free temporary name.
constexpr int kTempAttempts = 32;

// Shared by every writer in the process, and atomic so that exports on different threads draw
// different numbers. Together with the process id it keeps temporary names apart. A wrap to 0 does
// no harm, since the exclusive create still decides.
std::atomic<unsigned> g_tempCounter{0};

} // namespace

// Printable ASCII is copied byte by byte without decoding; everything else goes through the UTF-8
// decoder. Tabs and line breaks count as controls too, so "a\tb" becomes "a?b" and a name cannot
// break a line of the output.
void SCA_AppendPlainText(std::string& out, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        char32_t cp = 0;
        bool valid = false;
        std::size_t n = SCA_Utf8Decode(text.substr(pos), &cp, &valid);
        // The range 0x80 to 0x9F holds the C1 controls. They arrive as valid two-byte UTF-8, so
        // they can only be recognised after decoding.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            out.push_back('?');
        else
            SCA_Utf8Append(out, cp);
        // A decoder result of 0 still moves on by one byte, otherwise the loop would never end.
        pos += n ? n : 1;
    }
}

void SCA_AppendNameBytes(std::string& out, std::string_view name, bool xmlChars)
{
    SCA_AppendByteEscapes(out, name, xmlChars);
}

std::string SCA_NameBytes(std::string_view name, bool xmlChars)
{
    std::string out;
    // Only a first estimate: each escape makes the result longer than the name, and the string
    // then grows by itself.
    out.reserve(name.size());
    SCA_AppendNameBytes(out, name, xmlChars);
    return out;
}

std::string SCA_PlainText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    SCA_AppendPlainText(out, text);
    return out;
}

SCA_DupExporterLine::SCA_DupExporterLine(SCA_DupReporter* reporter, const char* writerName)
    : m_reporter(reporter), m_writerName(writerName)
{
    m_status = 1;
}

SCA_DupExporterLine::~SCA_DupExporterLine()
{
    CloseTargets();
}

// Drops whatever target is open. The list belongs to the caller, so only the pointer is cleared.
// The temporary file's name is not known here: the export methods unlink it themselves after this
// call.
void SCA_DupExporterLine::CloseTargets()
{
    m_file.reset();
    if (m_zip)
        m_zip->Discard();
    m_zip.reset();
    m_list = nullptr;
    m_fileBuffer.clear();
}

// Must run before any line is written, as it clears the failure state of an earlier export. It
// also sets m_setLimit, the divisor of SetVisited's percentage: a max set of 100 with 40 held sets
// gives 40. A null report gives 0 and ends the export.
int SCA_DupExporterLine::BeginTarget(SCA_DupReport* report)
{
    SCA_ULONG maxSet = m_reporter->GetMaxSet();
    SCA_ULONG sets = report ? report->GetDupSetCount() : 0;
    m_setLimit = maxSet < sets ? maxSet : sets;
    m_writeFailed = 0;
    m_writeError = 0;
    return report ? 1 : 0;
}

int SCA_DupExporterLine::DoExport(SCA_DupReport* report, const char* path)
{
    return m_reporter->GetCompress() ? DoExportZip(report, path) : DoExportPlain(report, path);
}

int SCA_DupExporterLine::CheckTarget(const char* path)
{
    if (!path || !*path)
        return 0;
    struct stat st;
    // lstat looks at a link itself instead of following it, so the regular-file test below can
    // refuse it. A missing target is fine because the rename will create it; any other error, such
    // as an unreadable directory, refuses the export.
    if (::lstat(path, &st) != 0)
        return errno == ENOENT ? 1 : 0;
    // The export replaces the target by a rename: a link, a directory or a
    // device would be replaced rather than written, and a file the user may
    // not write would be replaced all the same.
    if (!S_ISREG(st.st_mode))
        return 0;
    return ::access(path, W_OK) == 0 ? 1 : 0;
}

// Creates the file through m_zip if that is set, else through m_file, so the caller must have made
// one of them first. On failure tempPath is empty and error holds the last cause.
int SCA_DupExporterLine::MakeTempFile(const char* path, std::string* tempPath, SCA_ULONG* error)
{
    char dir[SCA_PATH_SIZE];
    if (!SCA_GetDirName(path, dir, sizeof(dir))) {
        if (error)
            *error = ENAMETOOLONG;
        return 0;
    }
    // Starting with EEXIST lets the first attempt run. Afterwards only a name already taken leads
    // to another try; a full disk or a missing permission ends the loop at once.
    SCA_ULONG code = EEXIST;
    for (int attempt = 0; attempt < kTempAttempts && code == EEXIST; ++attempt) {
        char name[96];
        // The name is placed in the target's own directory because rename cannot move a file
        // across file systems.
        std::snprintf(name, sizeof(name), ".pelmr-export-%ld-%u-%d.tmp", static_cast<long>(::getpid()),
                      g_tempCounter.fetch_add(1), attempt);
        *tempPath = SCA_JoinPath(dir, name);
        if (tempPath->size() >= SCA_PATH_SIZE) {
            code = ENAMETOOLONG;
            break;
        }
        if (m_zip) {
            if (m_zip->Create(tempPath->c_str(), &code))
                return 1;
        } else {
            if (m_file->Open(tempPath->c_str(), SCA_FILE_MODE_CREATE_NEW, &code))
                return 1;
        }
    }
    if (error)
        *error = code;
    tempPath->clear();
    return 0;
}

int SCA_DupExporterLine::DoExportPlain(SCA_DupReport* report, const char* path)
{
    if (!BeginTarget(report))
        return 0;
    std::string temp;
    m_file.reset(new (std::nothrow) SCA_File());
    SCA_ULONG error = 0;
    // The order matters: the target is checked before anything is created, so a refused target
    // leaves no temporary file behind. In that case error stays 0 and the message carries no
    // cause.
    if (!m_file || !CheckTarget(path) || !MakeTempFile(path, &temp, &error)) {
        // The cause of a file that could not be made goes with the name.
        char cause[SCA_NAME_SIZE] = "";
        if (error)
            SCA_GetErrorDescr(error, cause, sizeof(cause));
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoExportPlain: Cannot create report file - %s%s%s%s", m_writerName,
                   SCA_ShownName(path).c_str(), cause[0] ? " (" : "", cause, cause[0] ? ")" : "");
        CloseTargets();
        return 0;
    }
    if (WantsUtf8Header() && m_reporter->GetUserConfig() &&
        m_reporter->GetUserConfig()->GetAdvancedOption("Add UTF-8 Header to Text and CSV Reports")) {
        if (!m_file->AddHeaderUtf8(&error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoExportPlain: cannot add UTF-8 header (ERR:%lu) to - %s", m_writerName,
                       static_cast<unsigned long>(error), SCA_ShownName(path).c_str());
            CloseTargets();
            ::unlink(temp.c_str());
            return 0;
        }
    }
    // WriteLine flushes only after appending, so the buffer can pass its limit by one line. The
    // extra 8192 bytes hold a line of that length without a new allocation.
    m_fileBuffer.reserve(kFileBufferSize + 8192);
    const int exported = ExportDocument(report);
    // The rest of the buffer must be written before the file's own flush. FlushFileBuffer does not
    // set m_writeFailed, so a failure of this last write shows only in ok.
    int ok = exported && !m_writeFailed && FlushFileBuffer() && m_file->Flush();
    // A write the file refused (a full disk) fails the export with its
    // cause; a stop or another fault of the document has said its own.
    if (!ok && (exported || m_writeFailed)) {
        char cause[SCA_NAME_SIZE] = "the file could not be written";
        if (m_writeError)
            SCA_GetErrorDescr(m_writeError, cause, sizeof(cause));
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoExportPlain: Cannot write report file - %s (%s)", m_writerName,
                   SCA_ShownName(path).c_str(), cause);
    }
    // The file is closed before the rename, so the target's name never points to a file that is
    // still being written.
    m_file.reset();
    m_fileBuffer.clear();
    m_fileBuffer.shrink_to_fit();
    if (ok && ::rename(temp.c_str(), path) != 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoExportPlain: Cannot create report file - %s (%s)", m_writerName,
                   SCA_ShownName(path).c_str(), std::strerror(errno));
        ok = 0;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

int SCA_DupExporterLine::DoExportZip(SCA_DupReport* report, const char* path)
{
    if (!BeginTarget(report))
        return 0;
    std::string temp;
    m_zip.reset(new (std::nothrow) SCA_ZipFile(6, 49152, 0));
    SCA_ULONG error = 0;
    // Each test guards the next: the archive object must exist and be usable before MakeTempFile
    // calls Create on it.
    if (!m_zip || !m_zip->GetStatus() || !CheckTarget(path) || !MakeTempFile(path, &temp, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoExportZip: Cannot create ZIP file (ERR:%lu) - %s", m_writerName,
                   static_cast<unsigned long>(error), path ? path : "");
        CloseTargets();
        return 0;
    }
    // The archive holds the report under its own extension ("a.ZIP" holds
    // "a.csv").
    const std::string entry = SPP_ZipEntryName(m_reporter->GetReportFormat(), path);
    int ok = !entry.empty() && m_zip->OpenFileInZip(entry.c_str(), &error);
    // The entry is closed before the archive that contains it. The chain stops at the first
    // failure, so an incomplete document is never renamed over the target.
    ok = ok && ExportDocument(report) && !m_writeFailed && m_zip->CloseFileInZip(&error) && m_zip->Close(&error);
    CloseTargets();
    if (ok && ::rename(temp.c_str(), path) != 0)
        ok = 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Needs no temporary file or rename. Lines added before a failure or a stop stay in the caller's
// list, so on a 0 result the caller has to treat the list as incomplete.
int SCA_DupExporterLine::DoExportList(SCA_DupReport* report, SCA_StringList* lines)
{
    if (!BeginTarget(report) || !lines)
        return 0;
    m_list = lines;
    int ok = ExportDocument(report) && !m_writeFailed;
    m_list = nullptr;
    return ok;
}

int SCA_DupExporterLine::FlushFileBuffer()
{
    if (!m_file || m_fileBuffer.empty())
        return 1;
    SCA_ULONG written = 0;
    SCA_ULONG error = 0;
    int ok = m_file->Write(m_fileBuffer.data(), static_cast<SCA_ULONG>(m_fileBuffer.size()), &written, &error);
    // The buffer is emptied even after a refused write, so it cannot keep growing if the writer
    // goes on.
    m_fileBuffer.clear();
    // Keeps the first code, which is nearest to the cause; later refusals often only follow from
    // it.
    if (!ok && !m_writeError)
        m_writeError = error;
    return ok;
}

// Exactly one target is expected to be set; with none, the line counts as failed. A null text is
// written as an empty line. The file branch adds the line end itself, while the list receives the
// bare text.
int SCA_DupExporterLine::WriteLine(const char* text)
{
    if (!text)
        text = "";
    int ok = 0;
    if (m_list) {
        ok = m_list->AddString(text);
    } else if (m_file) {
        m_fileBuffer.append(text);
        m_fileBuffer.push_back('\n');
        ok = m_fileBuffer.size() >= kFileBufferSize ? FlushFileBuffer() : 1;
    } else if (m_zip) {
        SCA_ULONG error = 0;
        ok = m_zip->WriteStringInZip(text, &error);
    }
    if (!ok)
        m_writeFailed = 1;
    return ok;
}

int SCA_DupExporterLine::WriteFormat(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list copy;
    // The first vsnprintf uses up its argument list, so it works on a copy and leaves ap intact
    // for a second pass over a long line.
    va_copy(copy, ap);
    char small[1024];
    int len = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (len < 0) {
        va_end(ap);
        m_writeFailed = 1;
        return 0;
    }
    // The returned length excludes the terminator: 1023 characters still fit into the 1024 bytes,
    // while 1024 take the second pass.
    if (static_cast<std::size_t>(len) < sizeof(small)) {
        va_end(ap);
        return WriteLine(small);
    }
    // A long line (long names) is written whole, never cut.
    m_line.assign(static_cast<std::size_t>(len), '\0');
    // The size passed is one more than the string's length, for the terminator, which lands on the
    // string's own final null. Keeping m_line as a member reuses its memory for the next long
    // line.
    std::vsnprintf(m_line.data(), m_line.size() + 1, format, ap);
    va_end(ap);
    return WriteLine(m_line.c_str());
}

// With 5000 sets found and 1000 held, this gives 5000 while GetShownSets gives at most 1000, so
// GetTopPrefix returns "Top ". With the filter on, only the matching sets are counted.
SCA_ULONG SCA_DupExporterLine::GetListedTotal(SCA_DupReport* report)
{
    if (m_reporter->IsFilterActive())
        return m_reporter->GetFilteredSets();
    // A search that kept only its largest sets still counts every set it
    // found: its list is a cut one.
    const SCA_ULONG held = report->GetDupSetCount();
    return report->GetDupSets() > held ? report->GetDupSets() : held;
}

SCA_ULONG SCA_DupExporterLine::GetShownSets(SCA_DupReport* report)
{
    SCA_ULONG listable = m_reporter->IsFilterActive() ? m_reporter->GetFilteredSets() : report->GetDupSetCount();
    SCA_ULONG maxSet = m_reporter->GetMaxSet();
    return listable < maxSet ? listable : maxSet;
}

const char* SCA_DupExporterLine::GetTopPrefix(SCA_DupReport* report)
{
    return GetShownSets(report) < GetListedTotal(report) ? "Top " : "";
}

int SCA_DupExporterLine::IsSetWritten(SCA_DupSet* set)
{
    return !m_reporter->IsFilterActive() || set->IsFiltered() ? 1 : 0;
}

int SCA_DupExporterLine::WalkSets(SCA_DupReport* report, const std::function<int(SCA_DupSet*, SCA_ULONG)>& write)
{
    const SCA_ULONG shown = GetShownSets(report);
    SCA_ULONG written = 0;
    SCA_ULONG visited = 0;
    // Leaves the list as soon as the last shown set is written, without looking at the rest. With
    // nothing to show, write is never called and the result is 1.
    for (SCA_DupReport::SetItem* it = report->GetSetList()->GetHead(); it && written < shown; it = it->next) {
        SCA_DupSet* set = it->element;
        if (IsSetWritten(set)) {
            ++written;
            if (!write(set, written))
                return 0;
        }
        // Skipped sets count as visited too, so progress moves and a stop is noticed even through
        // a long run of sets the filter rejects.
        if (!SetVisited(++visited))
            return 0;
    }
    return 1;
}

const char* SCA_DupExporterLine::GetProductName()
{
    SPP_Config* config = m_reporter->GetConfig();
    return SPP_GetProductName(config ? config->GetProductType() : 0);
}

const char* SCA_DupExporterLine::GetProductUrl()
{
    SPP_Config* config = m_reporter->GetConfig();
    // A missing configuration or address becomes an empty text, so callers can hand the result
    // straight to a print format.
    const char* url = config ? config->GetProductUrl() : nullptr;
    return url ? url : "";
}

int SCA_DupExporterLine::SetVisited(SCA_ULONG visited)
{
    // The product is formed in 64 bits so that large set counts do not overflow. Three of eight
    // sets give 37. With the filter on, more sets can be visited than m_setLimit, hence the cap at
    // 100 below.
    SCA_UINT64 percent = m_setLimit ? static_cast<SCA_UINT64>(visited) * 100 / m_setLimit : 0;
    m_reporter->SetProgress(static_cast<SCA_ULONG>(percent > 100 ? 100 : percent));
    return m_reporter->IsStopping() ? 0 : 1;
}

int SCA_DupExporterLine::ShowSignatures(SCA_DupReport* report)
{
    SPP_ConfigUser* user = m_reporter->GetUserConfig();
    return user && user->GetAdvancedOption("Show Duplicate File Sets Signatures") && m_reporter->GetReportMode() == 5 &&
                   report->GetSignatureType() != SCA_NONE
               ? 1
               : 0;
}

// Returns null only for a set without an original and without files; FullName turns that into an
// empty text.
SCA_DupFile* SCA_DupExporterLine::GetShownOriginal(SCA_DupSet* set)
{
    SCA_DupFile* original = set->GetOriginalFile();
    if (original)
        return original;
    auto* head = set->GetFileList()->GetHead();
    return head ? head->element : nullptr;
}

const char* SCA_DupExporterLine::GetDirText(SCA_DupReport* report, SCA_ULONG pathId)
{
    const char* dir = report->GetPathHash()->GetPath(pathId);
    return dir ? dir : SCA_UNKNOWN_PATH_TEXT;
}

const std::string& SCA_DupExporterLine::FullName(SCA_DupReport* report, SCA_DupFile* file)
{
    m_fullName.clear();
    if (!file)
        return m_fullName;
    const char* dir = GetDirText(report, file->GetPathId());
    m_fullName.append(dir);
    // A directory that already ends in '/' gets no second one: "/" and "a" give "/a", "/data" and
    // "a" give "/data/a". The returned reference changes with the next call, so copy it to keep
    // two names at once.
    if (m_fullName.empty() || m_fullName.back() != '/')
        m_fullName.push_back('/');
    if (file->GetName())
        m_fullName.append(file->GetName());
    return m_fullName;
}

// Only the start of each 900-second window goes through the calendar conversion; times inside it
// are reached by adding minutes and seconds. For second 1000 the window starts at 900 and the rest
// is 100, which adds 1 minute and 40 seconds.
int SCA_DupExporterLine::ConvertTime(SCA_UINT64 absTime, tagSCA_DATE* date, tagSCA_TIME* time)
{
    constexpr SCA_UINT64 kWindow = 900; // seconds
    const SCA_UINT64 seconds = absTime / SCA_TIME_UNITS_PER_SECOND;
    const SCA_UINT64 start = seconds - seconds % kWindow;
    if (start != m_windowStart) {
        // The conversion overwrites the cached date and time, so the key is made invalid first.
        // The marker is no multiple of 900 and so never equals a real start. After a failure or an
        // odd offset nothing stale can match.
        m_windowStart = ~0ull;
        if (!SCA_ConvertAbsTime(start * SCA_TIME_UNITS_PER_SECOND, &m_windowDate, &m_windowTime))
            return 0;
        // An offset that is not a whole quarter of an hour (old local mean
        // times) would move the window across an hour: convert directly.
        if (m_windowTime.Minute % 15 != 0 || m_windowTime.Second != 0)
            return SCA_ConvertAbsTime(absTime, date, time);
        m_windowStart = start;
    }
    const SCA_ULONG rest = static_cast<SCA_ULONG>(seconds - start);
    *date = m_windowDate;
    *time = m_windowTime;
    // The window starts at minute 0, 15, 30 or 45 and the rest adds at most 14, so the minute
    // never passes 59 and the hour and date need no carry.
    time->Minute = static_cast<SCA_USHORT>(time->Minute + rest / 60);
    time->Second = static_cast<SCA_USHORT>(rest % 60);
    time->Milliseconds = static_cast<SCA_USHORT>(absTime % SCA_TIME_UNITS_PER_SECOND / 10000);
    return 1;
}

void SCA_DupExporterLine::AppendSortableTime(std::string& out, SCA_UINT64 absTime)
{
    tagSCA_DATE d;
    tagSCA_TIME t;
    if (!ConvertTime(absTime, &d, &t))
        return;
    char text[20];
    // Writes two digits by hand, as this runs for many files and avoids a printf call each time.
    // The year is split into two pairs: 2024 is written as 20 and 24.
    auto two = [&text](int at, unsigned v) {
        text[at] = static_cast<char>('0' + v / 10 % 10);
        text[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, d.Year / 100u);
    two(2, d.Year % 100u);
    text[4] = '/';
    two(5, d.Month);
    text[7] = '/';
    two(8, d.Day);
    text[10] = ' ';
    two(11, t.Hour);
    text[13] = ':';
    two(14, t.Minute);
    text[16] = ':';
    two(17, t.Second);
    // Takes exactly the 19 characters filled above; the array has no terminator.
    out.append(text, 19);
}

void SCA_DupExporterLine::DateTimeTexts(SCA_UINT64 absTime, char* date, SCA_ULONG dateSize, char* time,
                                        SCA_ULONG timeSize)
{
    tagSCA_DATE d;
    tagSCA_TIME t;
    // "HH:MM:SS" and its terminator need 9 bytes. Both texts are emptied together, so a caller
    // never sees a date without its time.
    if (!ConvertTime(absTime, &d, &t) || timeSize < 9) {
        date[0] = '\0';
        time[0] = '\0';
        return;
    }
    // Files of a set mostly share their day: the date text is made once per day.
    if (d.Year != m_textDate.Year || d.Month != m_textDate.Month || d.Day != m_textDate.Day || !m_dateText[0]) {
        SPP_BuildDateString(&d, m_reporter->GetDateFormatA(), m_reporter->GetDateDelimiter(), m_dateText,
                            sizeof(m_dateText));
        m_textDate = d;
    }
    SCA_StrnCpy(date, m_dateText, dateSize);
    const unsigned parts[3] = {t.Hour, t.Minute, t.Second};
    for (int i = 0; i < 3; ++i) {
        time[i * 3] = static_cast<char>('0' + parts[i] / 10 % 10);
        time[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        time[i * 3 + 2] = i < 2 ? ':' : '\0';
    }
}

// Call this before ChooseCategories, which uses the reporter's table without testing it for null.
int SCA_DupExporterLine::HasCategorySection()
{
    SPP_ConfigUser* user = m_reporter->GetUserConfig();
    SCA_CategoryTable* table = m_reporter->GetCategories();
    if (!user || !table || !user->GetAdvancedOption("Save Selected File Categories"))
        return 0;
    for (SCA_ULONG b = 0; b < SCA_CategoryTable::BUCKETS; ++b) {
        SCA_List<tagSCA_CLS_CATEGORY*>* bucket = table->GetBucket(b);
        if (bucket && bucket->Count())
            return 1;
    }
    return 0;
}

int SCA_DupExporterLine::ChooseCategories(SCA_List<tagSCA_CLS_CATEGORY*>* chosen, char* title, SCA_ULONG titleSize)
{
    SCA_CategoryTable* table = m_reporter->GetCategories();
    SCA_ULONG count = 0;
    for (SCA_ULONG b = 0; b < SCA_CategoryTable::BUCKETS; ++b) {
        SCA_List<tagSCA_CLS_CATEGORY*>* bucket = table->GetBucket(b);
        if (bucket)
            count += bucket->Count();
    }
    // At least one element is allocated, even for an empty table. The array holds pointers only
    // and is released on return; the category objects themselves are not copied here.
    std::unique_ptr<tagSCA_CLS_CATEGORY*[]> all(new (std::nothrow) tagSCA_CLS_CATEGORY*[count ? count : 1]);
    if (!all) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc category list");
        return 0;
    }
    table->GetItemList(all.get(), count);
    SCA_SortCategories(all.get(), count, 0);
    return m_reporter->FillExpCats(all.get(), count, chosen, title, titleSize, 0);
}

double SCA_DupExporterLine::CategoryPercent(const tagSCA_CLS_CATEGORY* category)
{
    SCA_UINT64 total = m_reporter->GetCatSpace();
    if (!total || !category->diskSpace)
        return 0.0;
    // The multiplication is done in double, so a large byte count times 100 cannot overflow an
    // integer.
    return static_cast<double>(category->diskSpace) * 100.0 / static_cast<double>(total);
}
