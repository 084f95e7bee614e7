/*
 * Manages one set of duplicate files: it holds them in a list, picks the original, marks the
 * others for an action, searches them by location, extension or name, and stores the set as
 * report-file lines or as a configuration tree. DoSelect and InitManualSelect sort the list first
 * and then take its head as the original. Both readers empty the set, take its own values, append
 * the files and end in FinishRead, which turns the stored original id into a pointer and computes
 * the disk space. m_original points at a listed file, so code that frees files has to look after
 * it.
 */
#include "SCA_DupSet.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_Report.h"
#include "SCA_StringStor.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_Token.h"
#include "SPP_PathHash.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

// Walks one set or file line. Fields are separated by exactly one blank, so
// an empty field (a set without signature) keeps its place and the text at
// the end of a line (an action value, a file name) keeps its own leading
// blanks.
class LineReader {
public:
    explicit LineReader(const char* line) : m_text(line ? line : "") {}

    // The next field; false at the end of the line.
    bool Field(std::string_view* out)
    {
        // The flag is needed besides the position: a line ending in a blank still has one empty
        // field to give, and the position alone cannot tell that from a finished line.
        if (m_done)
            return false;
        std::string_view rest = m_text.substr(m_pos);
        std::size_t end = rest.find(' ');
        if (end == std::string_view::npos) {
            *out = rest;
            m_pos = m_text.size();
            m_done = true;
        } else {
            *out = rest.substr(0, end);
            // Skips exactly one blank, so "7 4096  0" gives "7", "4096", an empty field and "0".
            m_pos += end + 1;
        }
        return true;
    }

    bool U32(SCA_ULONG* value)
    {
        SCA_UINT64 v = 0;
        // Parsed as 64 bits and then bounded: 4294967295 is taken, 4294967296 is refused rather
        // than cut.
        if (!Number(&v, false) || v > 0xFFFFFFFFull)
            return false;
        *value = static_cast<SCA_ULONG>(v);
        return true;
    }
    // Signed decimal taken into 32 bits ("-1" gives 0xFFFFFFFF).
    bool S32(SCA_ULONG* value)
    {
        std::string_view f;
        if (!Field(&f) || f.empty())
            return false;
        bool negative = f[0] == '-';
        if (negative)
            f.remove_prefix(1);
        SCA_UINT64 v = 0;
        // The sign is already removed, so the limit depends on it: down to -2147483648, and up to
        // 4294967295. A lone "-" fails in Digits because nothing is left.
        if (!Digits(f, &v) || v > (negative ? 0x80000000ull : 0xFFFFFFFFull))
            return false;
        *value = static_cast<SCA_ULONG>(negative ? (0u - static_cast<SCA_ULONG>(v)) : static_cast<SCA_ULONG>(v));
        return true;
    }
    bool U64(SCA_UINT64* value) { return Number(value, true); }

    // Six numbers (year, month, day, hour, minute, second) to an absolute
    // time; a date the calendar does not have gives 0.
    bool CalendarTime(SCA_UINT64* value)
    {
        SCA_ULONG parts[6];
        // A missing or malformed number fails the line, while six good numbers that form no date
        // are accepted below with the time 0.
        for (SCA_ULONG& p : parts)
            if (!U32(&p))
                return false;
        // The third member stays 0 and the day goes into the fourth, so the six numbers do not map
        // one to one.
        tagSCA_DATE date{static_cast<SCA_USHORT>(parts[0]), static_cast<SCA_USHORT>(parts[1]), 0,
                         static_cast<SCA_USHORT>(parts[2])};
        tagSCA_TIME time{static_cast<SCA_USHORT>(parts[3]), static_cast<SCA_USHORT>(parts[4]),
                         static_cast<SCA_USHORT>(parts[5]), 0};
        if (!SCA_CalcAbsTime(&date, &time, value))
            *value = 0;
        return true;
    }

    // The rest of the line after the separator that ended the last field.
    std::string_view Rest() const { return m_done ? std::string_view() : m_text.substr(m_pos); }

private:
    static bool Digits(std::string_view f, SCA_UINT64* value)
    {
        // The largest 64-bit value, 18446744073709551615, has 20 digits. Longer texts are refused
        // even when they begin with zeros.
        if (f.empty() || f.size() > 20)
            return false;
        SCA_UINT64 v = 0;
        for (char c : f) {
            if (c < '0' || c > '9')
                return false;
            SCA_UINT64 d = static_cast<SCA_UINT64>(c - '0');
            // Tests before multiplying, as the product itself could wrap. With v at
            // 1844674407370955161 a next digit 5 just fits, while for 6 the quotient drops to
            // 1844674407370955160 and the text is refused.
            if (v > (UINT64_MAX - d) / 10)
                return false;
            v = v * 10 + d;
        }
        *value = v;
        return true;
    }
    bool Number(SCA_UINT64* value, bool)
    {
        std::string_view f;
        return Field(&f) && Digits(f, value);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_done = false;
};

// Extension of a file name: the text after its last dot; none when the name
// has no dot or ends with one.
const char* ExtensionOf(const char* name)
{
    if (!name)
        return nullptr;
    const char* dot = std::strrchr(name, '.');
    // "a.tar.gz" gives "gz", and "name." gives none.
    if (!dot || !dot[1])
        return nullptr;
    return dot + 1;
}

// qsort hands its comparison function two elements and nothing else, so each record carries the
// set whose sort mode Compare has to read.
struct SortRecord {
    const SCA_DupSet* set;
    SCA_DupFile* file;
};
// Two 8-byte pointers: a build with another pointer size stops here.
static_assert(sizeof(SortRecord) == 16);

int CompareRecords(const void* a, const void* b)
{
    auto* ra = static_cast<const SortRecord*>(a);
    auto* rb = static_cast<const SortRecord*>(b);
    return ra->set->Compare(ra->file, rb->file);
}

} // namespace

SCA_DupSet::SCA_DupSet()
{
    m_status = 1;
}

SCA_DupSet::~SCA_DupSet()
{
    ClearAll();
    FreeTexts();
}

// Frees just the texts allocated by SetText itself. Pooled ones belong to the report's pool and
// have to stay valid for as long as this set uses them.
void SCA_DupSet::FreeTexts()
{
    if (!m_signatureInPool)
        std::free(m_signature);
    if (!m_actionValueInPool)
        std::free(m_actionValue);
    // Null with the pool flags at 0 is the empty state, from which SetText and a further FreeTexts
    // can start.
    m_signature = m_actionValue = nullptr;
    m_signatureInPool = m_actionValueInPool = 0;
}

// Replaces one text, placing the copy in the report's pool when a report is given and in malloc
// memory otherwise. An empty or null text is stored as a null pointer. On 0 the old text is still
// in place.
int SCA_DupSet::SetText(char** field, unsigned char* pooled, const char* text, SCA_ULONG size, SCA_DupReport* report)
{
    std::size_t length = text ? std::strlen(text) : 0;
    if (length >= size) {
        // Cut on a character boundary, as the fixed buffers of records are.
        length = size - 1;
        // A UTF-8 byte of the form 10xxxxxx continues a character. While the first byte left out
        // is such a byte, the cut would split a character, so it moves back to that character's
        // start.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    char* copy = nullptr;
    unsigned char inPool = 0;
    if (length > 0) {
        if (report) {
            copy = const_cast<char*>(report->PoolText(text, length));
            inPool = 1;
        } else {
            copy = static_cast<char*>(std::malloc(length + 1));
            if (copy) {
                std::memcpy(copy, text, length);
                copy[length] = 0;
            }
        }
        if (!copy) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc %ld bytes of memory", static_cast<long>(length + 1));
            return 0;
        }
    }
    // The old text is released after the copy is made, so the new text may even lie within the old
    // one.
    if (!*pooled)
        std::free(*field);
    *field = copy;
    *pooled = inPool;
    return 1;
}

int SCA_DupSet::SetSignature(const char* signature)
{
    return SetText(&m_signature, &m_signatureInPool, signature, SCA_DUPSET_SIGNATURE_SIZE, nullptr);
}

int SCA_DupSet::SetActionValue(const char* value)
{
    return SetText(&m_actionValue, &m_actionValueInPool, value, SCA_DUPSET_ACTION_VALUE_SIZE, nullptr);
}

int SCA_DupSet::AddFile(SCA_ULONG id, SCA_DupFile** out)
{
    auto* file = new (std::nothrow) SCA_DupFile;
    // A file object can exist and still report failure through its status, so it is deleted as
    // well; delete accepts the null case.
    if (!file || file->GetStatus() != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::AddFile: Cannot create SCA_DupFile object");
        delete file;
        return 0;
    }
    // SCA_NONE asks for the next number in the set's own sequence.
    if (id == SCA_NONE)
        id = m_nextFileId;
    // Stamps are looked up by file id, so those held for the former list are dropped when a file
    // joins.
    DropFileStamps();
    m_files.AddItemToTail(file, id);
    // Keeps the sequence above the ids given so far: after 0, 1 and an explicit 7 the next one is
    // 8.
    if (id != SCA_NONE && id >= m_nextFileId)
        m_nextFileId = id + 1;
    if (out)
        *out = file;
    return 1;
}

// Takes over a file made by the caller; once listed, it is deleted by ClearAll or RemoveFile.
int SCA_DupSet::AddFile(SCA_DupFile* file)
{
    SCA_ULONG id = SCA_NONE;
    DropFileStamps();
    return m_files.AddItemToTail(file, &id);
}

// Takes ownership of an array indexed by file id. With a null array the count becomes 0, so the
// bound check in GetFileStamp also covers the case of no stamps.
void SCA_DupSet::SetFileStamps(std::unique_ptr<SCA_DupFileStamp[]> stamps, SCA_ULONG count)
{
    m_stamps = std::move(stamps);
    m_stampCount = m_stamps ? count : 0;
}

const SCA_DupFileStamp* SCA_DupSet::GetFileStamp(SCA_ULONG fileId) const
{
    // An id beyond the array and a stamp not yet known both give null, so the caller has one case
    // to handle.
    if (fileId >= m_stampCount || !m_stamps[fileId].IsKnown())
        return nullptr;
    return &m_stamps[fileId];
}

void SCA_DupSet::DropFileStamps()
{
    m_stamps.reset();
    m_stampCount = 0;
}

SCA_ULONG SCA_DupSet::GetSelectedFileCount() const
{
    SCA_ULONG count = 0;
    for (SCA_DupFileItem& item : m_files)
        if (item.element->GetSelected())
            ++count;
    return count;
}

// Leaves the original's own mark as it is instead of clearing it. A caller that changes the
// original runs UnselectAll first.
int SCA_DupSet::SelectAll()
{
    for (SCA_DupFileItem& item : m_files)
        if (item.element != m_original)
            item.element->SetSelected(1);
    return 1;
}

int SCA_DupSet::UnselectAll()
{
    for (SCA_DupFileItem& item : m_files)
        item.element->SetSelected(0);
    return 1;
}

// Orders by modification date: mode 0 puts the oldest first, mode 1 the newest first. For other
// modes files compare as equal. qsort promises no order among equals, so the place of files with
// the same date is not fixed.
int SCA_DupSet::Compare(SCA_DupFile* a, SCA_DupFile* b) const
{
    SCA_UINT64 ta = a->GetModificationDate();
    SCA_UINT64 tb = b->GetModificationDate();
    if (ta == tb)
        return 0;
    if (m_sortMode == 0)
        return ta < tb ? -1 : 1;
    if (m_sortMode == 1)
        return ta < tb ? 1 : -1;
    return 0;
}

int SCA_DupSet::SortFiles(SCA_ULONG mode)
{
    // Stored before sorting because Compare reads it from the set, and kept even when there is
    // nothing to sort.
    m_sortMode = mode;
    SCA_ULONG count = m_files.Count();
    if (count < 2)
        return 1;
    std::size_t bytes = static_cast<std::size_t>(count) * sizeof(SortRecord);
    // Allocated before the list is touched, so a failure here leaves the files in their old order.
    auto* records = static_cast<SortRecord*>(std::malloc(bytes));
    if (!records) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::SortFiles: Cannot alloc " SCA_FMT_UL " bytes of memory",
                   static_cast<SCA_ULONG>(bytes));
        return 0;
    }
    SCA_ULONG n = 0;
    for (SCA_DupFileItem& item : m_files)
        records[n++] = SortRecord{this, item.element};
    // The records hold the file pointers by now, so the list can be emptied and refilled. The
    // files themselves are not freed.
    m_files.Clear();
    std::qsort(records, n, sizeof(SortRecord), &CompareRecords);
    // Each file goes back under its own file id, which lookups by id such as the one in RemoveFile
    // depend on.
    for (SCA_ULONG i = 0; i < n; ++i)
        m_files.AddItemToTail(records[i].file, records[i].file->GetFileId());
    std::free(records);
    return 1;
}

int SCA_DupSet::Init(SCA_DupCommand* command, SCA_Event*)
{
    return InitManualSelect(command);
}

// Prepares a set whose duplicates the user will mark: the oldest file becomes the original and
// loses its mark, while marks on the others stay. An empty set has no original and still succeeds.
int SCA_DupSet::InitManualSelect(SCA_DupCommand*)
{
    if (!SortFiles(0))
        return 0;
    SCA_DupFileItem* head = m_files.GetHead();
    m_original = head ? head->element : nullptr;
    if (m_original)
        m_original->SetSelected(0);
    return 1;
}

// Selects by age: mode 0 keeps the oldest file and mode 1 the newest, and the rest are selected.
// Since the marks are cleared before sorting, a failed sort leaves nothing selected.
int SCA_DupSet::DoSelect(SCA_ULONG mode)
{
    UnselectAll();
    if (!SortFiles(mode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::DoSelect: cannot sort duplicate files");
        return 0;
    }
    SCA_DupFileItem* head = m_files.GetHead();
    m_original = head ? head->element : nullptr;
    // Begins at the second item, because the head is the original and must stay unselected.
    for (SCA_DupFileItem* it = head ? head->next : nullptr; it; it = it->next)
        it->element->SetSelected(1);
    return 1;
}

// Gives the upper-case folder path, without the file name. A missing path table or an unknown path
// id yields an empty text, so the comparisons need no null test.
void SCA_DupSet::UpperPath(SPP_PathHash* paths, const SCA_DupFile* file, char* buffer, SCA_ULONG size)
{
    const char* path = paths ? paths->GetPath(file->GetPathId()) : nullptr;
    SCA_StrCopyToUpper(buffer, path ? path : "", size);
}

// Makes the first file whose folder path contains the location the original and selects the
// others. The location may stand anywhere in the path and case is ignored: "/data" is found in
// "/mnt/Data2". Without a match the set stays as it was.
int SCA_DupSet::SelectOriginalByLocation(SPP_PathHash* paths, const char* location)
{
    char upperLocation[SCA_PATH_SIZE];
    char upperPath[SCA_PATH_SIZE];
    SCA_StrCopyToUpper(upperLocation, location ? location : "", sizeof(upperLocation));
    for (SCA_DupFileItem& item : m_files) {
        UpperPath(paths, item.element, upperPath, sizeof(upperPath));
        if (!std::strstr(upperPath, upperLocation))
            continue;
        // The order matters: the marks are cleared first because SelectAll does not touch the
        // original, and the original is set before SelectAll so that it is passed over.
        UnselectAll();
        m_original = item.element;
        SelectAll();
        return 1;
    }
    return 0;
}

// Selects the files under the location, but needs one file elsewhere to keep as the original. With
// files in /a, /b and /a and the location "/a", the one in /b becomes the original and the other
// two are selected.
int SCA_DupSet::SelectDuplicatesByLocation(SPP_PathHash* paths, const char* location)
{
    char upperLocation[SCA_PATH_SIZE];
    char upperPath[SCA_PATH_SIZE];
    SCA_StrCopyToUpper(upperLocation, location ? location : "", sizeof(upperLocation));
    SCA_DupFile* outside = nullptr;
    for (SCA_DupFileItem& item : m_files) {
        UpperPath(paths, item.element, upperPath, sizeof(upperPath));
        if (!std::strstr(upperPath, upperLocation)) {
            outside = item.element;
            break;
        }
    }
    // With the whole set inside the location no copy would be left, so nothing is changed.
    if (!outside)
        return 0;
    UnselectAll();
    m_original = outside;
    // Further files outside the location end up neither original nor selected. If no file lies
    // inside it, the result is still 1, with nothing selected.
    for (SCA_DupFileItem& item : m_files) {
        if (item.element == outside)
            continue;
        UpperPath(paths, item.element, upperPath, sizeof(upperPath));
        if (std::strstr(upperPath, upperLocation))
            item.element->SetSelected(1);
    }
    return 1;
}

// Stops at the first hit. With selectedOnly, files without a mark are passed over before their
// path is built.
int SCA_DupSet::FindDuplicatesByLocation(SPP_PathHash* paths, const char* location, int selectedOnly) const
{
    char upperLocation[SCA_PATH_SIZE];
    char upperPath[SCA_PATH_SIZE];
    SCA_StrCopyToUpper(upperLocation, location ? location : "", sizeof(upperLocation));
    for (SCA_DupFileItem& item : m_files) {
        if (selectedOnly && !item.element->GetSelected())
            continue;
        UpperPath(paths, item.element, upperPath, sizeof(upperPath));
        if (std::strstr(upperPath, upperLocation))
            return 1;
    }
    return 0;
}

// The wanted extension comes without its dot, as ExtensionOf returns it: "JPG" finds "photo.jpg",
// while ".jpg" finds nothing. Files without an extension are skipped, so an empty one matches
// none.
int SCA_DupSet::FindDuplicatesByExtension(const char* extension) const
{
    char wanted[SCA_NAME_SIZE];
    char found[SCA_NAME_SIZE];
    SCA_StrCopyToUpper(wanted, extension ? extension : "", sizeof(wanted));
    for (SCA_DupFileItem& item : m_files) {
        const char* ext = ExtensionOf(item.element->GetName());
        if (!ext)
            continue;
        SCA_StrCopyToUpper(found, ext, sizeof(found));
        if (std::strcmp(found, wanted) == 0)
            return 1;
    }
    return 0;
}

// Compares whole names without regard to case; a part of a name is no match.
int SCA_DupSet::FindDuplicatesByFileName(const char* name) const
{
    char wanted[SCA_PATH_SIZE];
    char found[SCA_PATH_SIZE];
    SCA_StrCopyToUpper(wanted, name ? name : "", sizeof(wanted));
    for (SCA_DupFileItem& item : m_files) {
        SCA_StrCopyToUpper(found, item.element->GetName() ? item.element->GetName() : "", sizeof(found));
        if (std::strcmp(found, wanted) == 0)
            return 1;
    }
    return 0;
}

int SCA_DupSet::BuildActionTypeDescr(SPP_PathHash* paths, char* buffer, SCA_ULONG size) const
{
    if (!buffer || size == 0)
        return 1;
    // Shared by the two link types, whose text names the original's full path. Without an original
    // the short wording is used. The path is joined in a string, so its length is limited just by
    // the final copy into the buffer.
    auto originalText = [&](const char* with, const char* without) {
        if (!m_original) {
            SCA_StrnCpy(buffer, without, size);
            return;
        }
        const char* dir = paths ? paths->GetPath(m_original->GetPathId()) : nullptr;
        const char* name = m_original->GetName();
        std::string text = std::string(with) + (dir ? dir : "") + "/" + (name ? name : "");
        SCA_StrnCpy(buffer, text.c_str(), size);
    };
    switch (m_actionType) {
    case 1: originalText("Shortcut To: ", "Shortcut"); break;
    case 2: SCA_StrnCpy(buffer, "Delete", size); break;
    case 3: SCA_StrnCpy(buffer, (std::string("Move To: ") + GetActionValue()).c_str(), size); break;
    case 4: SCA_StrnCpy(buffer, "Compress", size); break;
    case 5: SCA_StrnCpy(buffer, (std::string("Compress and Move To: ") + GetActionValue()).c_str(), size); break;
    case 6: originalText("Hard Link To: ", "Hard Link"); break;
    default: SCA_StrnCpy(buffer, "None", size); break;
    }
    return 1;
}

// The action numbers are those of BuildActionTypeDescr, so a new action needs a case in both.
const char* SCA_DupSet::GetActionTypeIcon() const
{
    switch (m_actionType) {
    case 1: return ":/images/link_16px.png";
    case 2: return ":/images/file_delete_16px.png";
    case 3: return ":/images/file_move_16px.png";
    case 4: return ":/images/gzip_file_16px.png";
    case 5: return ":/images/gzip_move_16px.png";
    case 6: return ":/images/hard_link_16px.png";
    default: return ":/images/ask_16px.png";
    }
}

int SCA_DupSet::RemoveFile(SCA_ULONG fileId)
{
    SCA_DupFileItem* item = m_files.GetListItem(fileId);
    // The original cannot be removed, whether it is the current one or the one named by the id
    // last read; the other files are duplicates of it.
    if (!item || item->element == m_original || fileId == m_originalFileId || !m_files.RemoveListItem(item))
        return 0;
    // One copy less on disk: three files of 100 bytes go from 300 to 200. The test keeps the
    // unsigned value from wrapping below 0.
    m_diskSpace = m_diskSpace > m_fileSize ? m_diskSpace - m_fileSize : 0;
    delete item->element;
    return 1;
}

// Empties the file list and resets what refers to it: the original, the id sequence and the
// stamps. The signature and the action value stay, which is why the destructor and both readers
// call FreeTexts as well.
int SCA_DupSet::ClearAll()
{
    SCA_DupFileItem* it = m_files.GetHead();
    m_files.Clear();
    while (it) {
        SCA_DupFileItem* next = it->next;
        delete it->element;
        it = next;
    }
    m_original = nullptr;
    m_nextFileId = 0;
    DropFileStamps();
    return 1;
}

// ---------------------------------------------------------------------------
// Report-file form.

int SCA_DupSet::Serialize(SCA_StringStor* store, SCA_DupReport* report)
{
    SCA_ULONG originalId = m_original ? m_original->GetFileId() : SCA_NONE;
    // Set 7 of 4096-byte files without a signature, with original 0 and action 2, becomes "7 4096
    // 0 2 ". The two blanks keep the empty signature's place for LineReader. The action value
    // stands last because it may contain blanks, which a signature must not. ReadStore has to take
    // the fields in this same order.
    if (!store->WriteString(SCA_FMT_UL " " SCA_FMT_U64 " %s " SCA_FMT_UL " " SCA_FMT_UL " %s", m_setId, m_fileSize,
                            GetSignature(), originalId, m_actionType, GetActionValue())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Serialize: cannot write duplicate files set descriptor");
        return 0;
    }
    // The count has its own line and tells ReadStore how many file lines belong to this set.
    if (!store->WriteString(SCA_FMT_UL, m_files.Count())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Serialize: cannot write duplicate set file count");
        return 0;
    }
    for (SCA_DupFileItem& item : m_files) {
        SCA_DupFile* f = item.element;
        // The name closes the line so that blanks in it need no escaping. The line has absolute
        // times and attributes, which is the layout DeserializeV4 expects.
        if (!store->WriteString(SCA_FMT_UL " %u " SCA_FMT_U64 " " SCA_FMT_U64 " " SCA_FMT_U64 " " SCA_FMT_UL
                                           " " SCA_FMT_UL " " SCA_FMT_UL " %s",
                                f->GetFileId(), static_cast<unsigned>(f->GetSelected()), f->GetCreationDate(),
                                f->GetModificationDate(), f->GetAccessDate(), f->GetUserId(), f->GetPathId(),
                                f->GetAttributes(), f->GetName() ? f->GetName() : "")) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Serialize: cannot write duplicate file descriptor");
            return 0;
        }
        if (report)
            report->AddProcessFile();
    }
    return 1;
}

int SCA_DupSet::Deserialize(SCA_StringStor* store, SCA_DupReport* report, const char* version)
{
    if (!version)
        return 0;
    if (std::strcmp(version, "4.0") == 0)
        return DeserializeV4(store, report);
    if (std::strcmp(version, "3.0") == 0)
        return DeserializeV3(store, report);
    if (std::strcmp(version, "2.0") == 0)
        return DeserializeV2(store, report);
    if (std::strcmp(version, "1.0") == 0)
        return DeserializeV1(store, report);
    // Reading nothing would turn every set of the file into an empty one.
    return 0;
}

// The first layout: no signature, times as calendar numbers and no attributes. The later readers
// differ from it just in these three flags.
int SCA_DupSet::DeserializeV1(SCA_StringStor* store, SCA_DupReport* report)
{
    return ReadStore(store, report, 0, 1, 0);
}

// Adds the attributes to the first layout.
int SCA_DupSet::DeserializeV2(SCA_StringStor* store, SCA_DupReport* report)
{
    return ReadStore(store, report, 0, 1, 1);
}

// Times are single absolute numbers from here on.
int SCA_DupSet::DeserializeV3(SCA_StringStor* store, SCA_DupReport* report)
{
    return ReadStore(store, report, 0, 0, 1);
}

// Adds the signature between the file size and the original's id, matching what Serialize writes.
int SCA_DupSet::DeserializeV4(SCA_StringStor* store, SCA_DupReport* report)
{
    return ReadStore(store, report, 1, 0, 1);
}

// Reads the set line, the count line and then one line per file; the flags say which fields the
// layout has. On 0 the files read so far remain in the list, but no original is set.
int SCA_DupSet::ReadStore(SCA_StringStor* store, SCA_DupReport* report, int hasSignature, int calendarTimes,
                          int hasAttributes)
{
    ClearAll();
    FreeTexts();
    // Stays SCA_NONE until the last file is in, so an incomplete read names no original.
    m_originalFileId = SCA_NONE;

    const char* line = store->GetNextString();
    if (!line)
        return 0;
    LineReader set(line);
    std::string_view signature;
    if (!set.U32(&m_setId) || !set.U64(&m_fileSize))
        return 0;
    if (hasSignature) {
        if (!set.Field(&signature))
            return 0;
    }
    SCA_ULONG originalId = SCA_NONE;
    if (!set.U32(&originalId) || !set.U32(&m_actionType))
        return 0;
    // The view points into the line and has no terminator where the field ends, while SetText
    // measures its text with strlen.
    std::string sigText(signature);
    std::string value(set.Rest());
    if (!SetText(&m_signature, &m_signatureInPool, sigText.c_str(), SCA_DUPSET_SIGNATURE_SIZE, report) ||
        !SetText(&m_actionValue, &m_actionValueInPool, value.c_str(), SCA_DUPSET_ACTION_VALUE_SIZE, report))
        return 0;

    line = store->GetNextString();
    SCA_ULONG count = 0;
    // A count of 0 is valid and gives a set without files.
    if (!line || !LineReader(line).U32(&count))
        return 0;

    for (SCA_ULONG i = 0; i < count; ++i) {
        std::size_t length = 0;
        line = store->GetNextString(&length);
        if (!line)
            return 0;
        // A name cannot hold a zero byte; such a line is damage.
        if (std::strlen(line) != length)
            return 0;
        auto* file = new (std::nothrow) SCA_DupFile;
        if (!file)
            return 0;
        // Frees the file on the early returns below, until the list takes it over.
        std::unique_ptr<SCA_DupFile> guard(file);
        // The size stands once, in the set line, as the files of a set share it.
        file->SetFileSize(m_fileSize);
        LineReader f(line);
        SCA_ULONG id = 0, selected = 0, user = 0, path = 0, attributes = 0;
        SCA_UINT64 times[3] = {};
        if (!f.S32(&id) || !f.U32(&selected))
            return 0;
        // The order is creation, modification, access, matching times[0] to times[2] below.
        // Calendar layouts spend 18 numbers on the three times, the others 3.
        for (SCA_UINT64& t : times)
            if (!(calendarTimes ? f.CalendarTime(&t) : f.U64(&t)))
                return 0;
        if (!f.U32(&user) || !f.U32(&path))
            return 0;
        if (hasAttributes && !f.U32(&attributes))
            return 0;
        // The rest runs to the end of the line, so its data is also a terminated string; the
        // length check above made sure that no zero byte cuts it short.
        std::string_view name = f.Rest();
        file->SetFileId(id);
        file->SetSelected(selected != 0);
        file->SetCreationDate(times[0]);
        file->SetModificationDate(times[1]);
        file->SetAccessDate(times[2]);
        file->SetUserId(user);
        file->SetPathId(path);
        file->SetAttributes(attributes);
        if (!name.empty()) {
            // Checked before the name is stored; one rejected name fails the whole set.
            if (!SCA_DupReport::IsSafeFileName(name.data())) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Deserialize: invalid file name in set " SCA_FMT_UL, m_setId);
                return 0;
            }
            // A pooled name is shared storage that the file just points to. Without a report, or
            // when the pool gives nothing, the file makes its own copy.
            const char* copy = report ? report->PoolText(name.data(), name.size()) : nullptr;
            if (copy)
                file->SetPooledName(copy);
            else if (!file->SetName(name.data()))
                return 0;
        }
        m_files.AddItemToTail(guard.release(), id);
        if (report)
            report->AddProcessFile();
    }
    m_originalFileId = originalId;
    FinishRead();
    return 1;
}

// Final step of both readers, run once the files are listed, because the original is found by its
// id among them.
void SCA_DupSet::FinishRead()
{
    m_original = nullptr;
    if (m_originalFileId != SCA_NONE)
        m_files.GetItem(m_originalFileId, &m_original);
    // Counts the original too: three files of 1000 bytes give 3000. RemoveFile later takes one
    // file size off this value.
    m_diskSpace = static_cast<SCA_UINT64>(m_files.Count()) * m_fileSize;
}

// ---------------------------------------------------------------------------
// Configuration-tree form.

int SCA_DupSet::Serialize(SCA_ConfigObj* object)
{
    object->AddField("SetId", m_setId);
    object->AddField("FileSize", m_fileSize);
    object->AddField("Signature", GetSignature());
    // Without an original SCA_NONE is written, which FinishRead takes as no original.
    object->AddField("OrgFile", m_original ? m_original->GetFileId() : SCA_NONE);
    object->AddField("ActionType", m_actionType);
    object->AddField("ActionValue", GetActionValue());
    SCA_ConfigObj* list = object->AddConfigObj("FileList");
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Serialize: cannot add dup file list config object");
        return 0;
    }
    // Five numbers of up to 10 digits, three times of up to 20 and seven blanks make 117
    // characters, so the value fits.
    char value[256];
    for (SCA_DupFileItem& item : m_files) {
        SCA_DupFile* f = item.element;
        std::snprintf(value, sizeof(value),
                      SCA_FMT_UL " %u " SCA_FMT_U64 " " SCA_FMT_U64 " " SCA_FMT_U64 " " SCA_FMT_UL " " SCA_FMT_UL
                                 " " SCA_FMT_UL,
                      f->GetFileId(), static_cast<unsigned>(f->GetSelected()), f->GetCreationDate(),
                      f->GetModificationDate(), f->GetAccessDate(), f->GetUserId(), f->GetPathId(), f->GetAttributes());
        // Files of one set often share a name: the names repeat on purpose.
        if (!list->AddField(f->GetName() ? f->GetName() : "", value, 0)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Serialize: cannot add dup file data field");
            return 0;
        }
    }
    return 1;
}

// No report is at hand here, so the texts and names are the set's and the files' own copies rather
// than pooled ones.
int SCA_DupSet::Deserialize(SCA_ConfigObj* object)
{
    ClearAll();
    FreeTexts();
    object->GetField("SetId", &m_setId);
    object->GetField("FileSize", &m_fileSize);
    std::string text;
    if (object->GetField("Signature", &text))
        SetText(&m_signature, &m_signatureInPool, text.c_str(), SCA_DUPSET_SIGNATURE_SIZE, nullptr);
    // A missing key leaves its variable alone, so the id of the former content is cleared first.
    m_originalFileId = SCA_NONE;
    object->GetField("OrgFile", &m_originalFileId);
    object->GetField("ActionType", &m_actionType);
    if (object->GetField("ActionValue", &text))
        SetText(&m_actionValue, &m_actionValueInPool, text.c_str(), SCA_DUPSET_ACTION_VALUE_SIZE, nullptr);

    SCA_ConfigObj* list = nullptr;
    if (!object->GetField("FileList", &list) || !list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Deserialize: cannot get dup file list config object");
        return 0;
    }
    for (SCA_Field* field = list->GetHead(); field; field = field->GetNext()) {
        // A file is a plain field, its name as the key and its numbers as the value; a nested
        // object in this list fails the read.
        if (field->IsConfigObj())
            return 0;
        const char* value = field->GetValue() ? field->GetValue() : "";
        SCA_ULONG pos = 0;
        char token[SCA_NAME_SIZE];
        SCA_UINT64 numbers[8] = {};
        int taken = 0;
        for (; taken < 8 && SCA_GetToken1(value, &pos, token, sizeof(token)); ++taken) {
            char* end = nullptr;
            // strtoull reports overflow through errno and does not reset it on success, so an
            // older error would otherwise be taken for this token's.
            errno = 0;
            numbers[taken] = std::strtoull(token, &end, 10);
            // Refuses overflow and trailing characters such as in "12x". The minus sign is tested
            // separately because strtoull accepts "-1" and turns it into a huge number.
            if (errno || !end || *end || token[0] == '-')
                return 0;
        }
        // The first seven numbers, up to the path id, are required. The eighth, the attributes,
        // may be absent and then counts as 0.
        if (taken < 7)
            return 0;
        // Everything but the three times is a 32-bit value.
        for (int i : {0, 1, 5, 6, 7})
            if (numbers[i] > 0xFFFFFFFFull)
                return 0;
        const char* name = field->GetName();
        // An empty name is allowed, as Serialize writes one for a file without a name. The check
        // comes before the file object exists, so there is nothing to free on failure.
        if (*name && !SCA_DupReport::IsSafeFileName(name)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Deserialize: invalid file name in set " SCA_FMT_UL, m_setId);
            return 0;
        }
        auto* file = new (std::nothrow) SCA_DupFile;
        if (!file) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSet::Deserialize: cannot create dup file object");
            return 0;
        }
        SCA_ULONG id = static_cast<SCA_ULONG>(numbers[0]);
        file->SetFileSize(m_fileSize);
        file->SetFileId(id);
        file->SetSelected(numbers[1] != 0);
        file->SetCreationDate(numbers[2]);
        file->SetModificationDate(numbers[3]);
        file->SetAccessDate(numbers[4]);
        file->SetUserId(static_cast<SCA_ULONG>(numbers[5]));
        file->SetPathId(static_cast<SCA_ULONG>(numbers[6]));
        file->SetAttributes(taken > 7 ? static_cast<SCA_ULONG>(numbers[7]) : 0);
        if (!file->SetName(name)) {
            delete file;
            return 0;
        }
        m_files.AddItemToTail(file, id);
    }
    FinishRead();
    return 1;
}
