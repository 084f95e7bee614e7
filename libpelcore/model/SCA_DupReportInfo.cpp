/*
 * Keeps the header of one duplicate-files report, moves it to and from a configuration object, and
 * decides which reports belong together and which replace others. Writing, reading and copying run
 * through the one field list in VisitHeader, with a small visitor object doing the work on each
 * field. A field added there therefore takes part in the three operations at once. The report's
 * process status drives the other half: GetPartialMark turns it into a text, and IsComplete,
 * IsReplacedBy and BuildStatusString build on that answer.
 */
#include "SCA_DupReportInfo.h"

#include "SCA_ConfigObj.h"
#include "SCA_Format.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <cstring>
#include <new>

SCA_DupReportInfo::SCA_DupReportInfo() : SCA_ReportHeader(0, SCA_STATUS_IDLE)
{
}

// The number of infos sets the number of arguments a visitor gets after the key: WriteHeader and
// ReadHeader pass one, giving visit(key, field), while CopyHeaderFrom passes two, giving
// visit(key, to, from). The order of the calls is the order in which the fields are written.
template <class Visit, class... Info>
void SCA_DupReportInfo::VisitHeader(const HeaderKeys& keys, Visit&& visit, Info&... info)
{
    if (keys.entryIds)
        visit("ReportId", info.m_reportId...);
    visit("GlobalId", info.m_globalId...);
    if (keys.entryIds) {
        visit("CommandId", info.m_commandId...);
        visit("FileName", info.m_fileName...);
        visit("ReportStatus", info.m_reportStatus...);
    }
    VisitTimes(visit, info...);
    VisitOutcome(visit, info...);
    visit("Date", info.m_date...);
    visit("Time", info.m_time...);
    VisitTotals(visit, info...);
    visit("DupSets", info.m_dupSets...);
    visit("DupFiles", info.m_dupFiles...);
    visit(keys.dupSpace, info.m_dupSpace...);
    visit("ExcludedDirs", info.m_excludedDirs...);
    visit("ExcludedFiles", info.m_excludedFiles...);
    visit("ExcludedSpace", info.m_excludedSpace...);
    VisitSubject(visit, info...);
    visit("HostName", info.m_hostName...);
    visit("UserName", info.m_userName...);
}

namespace {

// Adds each field under its key; a shared value is read whole.
struct HeaderWriter {
    SCA_ConfigObj* object;

    template <class T>
    void operator()(const char* key, const T& value) const
    {
        object->AddField(key, value);
    }
    void operator()(const char* key, const std::string& text) const { object->AddField(key, text.c_str()); }
};

// Reads each key present into its field; a missing key leaves the field.
struct HeaderReader {
    SCA_ConfigObj* object;
    SCA_DupReportInfo* info;
    int whole = 1;

    template <class T>
    void operator()(const char* key, T& value) const
    {
        object->GetField(key, &value);
    }
    template <class T>
    void operator()(const char* key, SCA_SharedValue<T>& value) const
    {
        // GetField needs a plain variable to fill, so the value is read aside and stored in one
        // assignment. A thread reading the shared value meanwhile sees the old or the new number,
        // and a missing key causes no store.
        T read = value;
        if (object->GetField(key, &read))
            value = read;
    }
    template <std::size_t N>
    void operator()(const char* key, char (&text)[N]) const
    {
        object->GetField(key, text, N);
    }
    // The file name: a path too long to hold leaves it empty.
    void operator()(const char* key, std::string& path)
    {
        const char* read = object->GetFieldText(key);
        if (!read)
            return;
        // SetFileName keeps the old path when it refuses one. That path belongs to the former
        // content, so it is cleared here, and the visit goes on with the remaining fields.
        whole = info->SetFileName(read);
        if (!whole)
            path.clear();
    }
};

// Copies each field whole: a shared value is read and written at once, a
// text with its buffer.
struct HeaderCopier {
    template <class T>
    void operator()(const char*, T& to, const T& from) const
    {
        to = from;
    }
    template <std::size_t N>
    void operator()(const char*, char (&to)[N], const char (&from)[N]) const
    {
        std::memcpy(to, from, N);
    }
};

} // namespace

void SCA_DupReportInfo::WriteHeader(SCA_ConfigObj* o, const HeaderKeys& keys) const
{
    VisitHeader(keys, HeaderWriter{o}, *this);
}

int SCA_DupReportInfo::ReadHeader(SCA_ConfigObj* o, const HeaderKeys& keys)
{
    // The reader is a named object passed by reference because its whole flag is needed after the
    // visit.
    HeaderReader reader{o, this};
    VisitHeader(keys, reader, *this);
    return reader.whole;
}

void SCA_DupReportInfo::CopyHeaderFrom(const SCA_DupReportInfo& other)
{
    // Copying onto itself would hand memcpy the same buffer as source and target, which it does
    // not allow. The entry keys are used so that the ids and the file name are visited too; the
    // copier ignores the key texts.
    if (&other != this)
        VisitHeader(kEntryKeys, HeaderCopier{}, *this, other);
}

int SCA_DupReportInfo::Serialize(SCA_ConfigObj* o) const
{
    WriteHeader(o, kEntryKeys);
    return 1;
}

int SCA_DupReportInfo::Deserialize(SCA_ConfigObj* o)
{
    return ReadHeader(o, kEntryKeys);
}

int SCA_DupReportInfo::SetFileName(const char* path)
{
    if (!path) {
        m_fileName.clear();
        return 1;
    }
    std::size_t length = std::strlen(path);
    // The terminator needs a place as well: with a size of 4096 a path of 4095 bytes is taken and
    // one of 4096 is refused.
    if (length >= SCA_PATH_SIZE)
        return 0;
    m_fileName.assign(path, length);
    return 1;
}

int SCA_DupReportInfo::SetContent(SCA_DupReportInfo* other)
{
    if (!other)
        return 0;
    CopyHeaderFrom(*other);
    return 1;
}

SCA_DupReportInfo* SCA_DupReportInfo::Clone()
{
    auto* copy = new (std::nothrow) SCA_DupReportInfo;
    if (!copy)
        return nullptr;
    if (!copy->SetContent(this)) {
        copy->Destroy();
        return nullptr;
    }
    return copy;
}

int SCA_DupReportInfo::BuildStatusString(const char* prefix, char* buffer, SCA_ULONG size) const
{
    if (!buffer || size == 0)
        return 1;
    buffer[0] = 0;
    char text[SCA_PATH_SIZE];
    text[0] = 0;
    if (prefix)
        sca_set_record_text(text, prefix);
    // The text is built by appending at its current end. Its length stays below the buffer size,
    // so the room left, sizeof(text) - used, is at least 1 and cannot wrap.
    std::size_t used = std::strlen(text);
    if (m_dupFiles == 0) {
        std::snprintf(text + used, sizeof(text) - used, "NA");
    } else {
        char space[64];
        SCA_FormatSize(m_dupSpace, space, sizeof(space));
        std::snprintf(text + used, sizeof(text) - used, SCA_FMT_UL " Duplicate%s, %s", m_dupFiles.Get(),
                      m_dupFiles == 1 ? "" : "s", space);
    }
    if (const char* mark = GetPartialMark()) {
        // Measured again because snprintf returns the length it wanted to write, which may exceed
        // what fitted.
        used = std::strlen(text);
        std::snprintf(text + used, sizeof(text) - used, " [%s]", mark);
    }
    sca_set_record_text(buffer, size, text);
    return 1;
}

void SCA_DupReportInfo::SetMoment(SCA_UINT64 absTime)
{
    m_absTime = absTime;
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    SCA_ConvertAbsTime(absTime, &date, &time);
    SCA_FormatDateString(&date, 3, "/", m_date, sizeof(m_date));
    SCA_FormatTimeString(&time, m_time, sizeof(m_time));
}

int SCA_DupReportInfo::IsComplete() const
{
    return GetPartialMark() ? 0 : 1;
}

const char* SCA_DupReportInfo::GetPartialMark() const
{
    // Read once into a local: the engine's thread may change the status between the comparisons
    // below.
    const SCA_ULONG status = m_processStatus;
    if (status == SCA_STATUS_CANCELED)
        return "Partial - Search Stopped";
    if (status == SCA_STATUS_ABORTED)
        return "Partial - Search Failed";
    if (status == SCA_STATUS_COMPLETED_ERRORS)
        return "Completed With Errors";
    return nullptr;
}

int SCA_DupReportInfo::IsReplacedBy(const SCA_DupReportInfo* newer) const
{
    // An equal time is not newer, so two reports of the same moment do not replace each other.
    // Whether both cover the same data is not checked here; the caller has to know that.
    if (!newer || newer->GetAbsTime() <= GetAbsTime())
        return 0;
    if (newer->IsComplete())
        return 1;
    // A search that could not read everything replaces only another that
    // could not either, never a complete one; a stopped or failed search
    // replaces nothing.
    return newer->m_processStatus == SCA_STATUS_COMPLETED_ERRORS && m_processStatus == SCA_STATUS_COMPLETED_ERRORS ? 1
                                                                                                                   : 0;
}

int SCA_DupReportInfo::IsSameLabelledInputOf(SCA_DupReportInfo* other) const
{
    // Testing this signature for emptiness is enough, as the comparison below makes the other one
    // equal to it.
    return other && m_inputSignature[0] && std::strcmp(m_label, other->m_label) == 0 &&
                   std::strcmp(m_hostName, other->m_hostName) == 0 &&
                   std::strcmp(m_inputSignature, other->m_inputSignature) == 0
               ? 1
               : 0;
}

int SCA_DupReportInfo::IsSameDataProcessed(SCA_DupReportInfo* other) const
{
    if (!other)
        return 0;
    if (std::strcmp(m_hostName, other->m_hostName) != 0 || std::strcmp(m_inputSignature, other->m_inputSignature) != 0)
        return 0;
    // With ids on both sides the labels are not looked at: commands 5 and 7 stay apart even under
    // one label. The label decides when either id is SCA_NONE.
    if (m_commandId != SCA_NONE && other->m_commandId != SCA_NONE)
        return m_commandId == other->m_commandId ? 1 : 0;
    // A report without a command here (imported, or received from a client)
    // still names the command that made it by its label; with no label its
    // command cannot be known and it is of no other report's command.
    return m_label[0] && std::strcmp(m_label, other->m_label) == 0 ? 1 : 0;
}
