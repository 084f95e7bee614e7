// One duplicate set: files of identical content with their shared size and
// content signature, the original (the copy to keep) and the file action the
// user or the command's rules gave the set.
//
// The set owns its file records. Texts are kept on the heap (or in the
// report's pool after a load) at their own length rather than in fixed
// buffers, since a report may hold hundreds of thousands of sets.
#pragma once

#include <atomic>

#include "SCA_DupFileList.h"
#include "SCA_DupFileStamp.h"

#include <memory>

class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupReport;
class SCA_SqlManager;
class SCA_Event;
class SCA_StringStor;
class SPP_PathHash;

// Capacities of the set's texts, terminator included.
constexpr SCA_ULONG SCA_DUPSET_SIGNATURE_SIZE = 260;
constexpr SCA_ULONG SCA_DUPSET_ACTION_VALUE_SIZE = 4096;

class SCA_DupSet : public SCA_Object {
public:
    SCA_DupSet();
    ~SCA_DupSet() override;

    SCA_DupSet(const SCA_DupSet&) = delete;
    SCA_DupSet& operator=(const SCA_DupSet&) = delete;

    void SetSetId(SCA_ULONG id) { m_setId = id; }
    SCA_ULONG GetSetId() const { return m_setId; }
    void SetFileSize(SCA_UINT64 size) { m_fileSize = size; }
    SCA_UINT64 GetFileSize() const { return m_fileSize; }
    void SetDiskSpace(SCA_UINT64 space) { m_diskSpace = space; }
    SCA_UINT64 GetDiskSpace() const { return m_diskSpace; }
    // Upper-case hexadecimal content hash; at most 259 bytes are kept.
    int SetSignature(const char* signature);
    const char* GetSignature() const { return m_signature ? m_signature : ""; }
    void SetOriginalFile(SCA_DupFile* file) { m_original = file; }
    SCA_DupFile* GetOriginalFile() const { return m_original; }
    void SetOriginalFileId(SCA_ULONG id) { m_originalFileId = id; }
    SCA_ULONG GetOriginalFileId() const { return m_originalFileId; }
    void SetFiltered(int filtered) { m_filtered.store(filtered ? 1 : 0, std::memory_order_relaxed); }
    int IsFiltered() const { return m_filtered.load(std::memory_order_relaxed); }
    void SetActionType(SCA_ULONG type) { m_actionType = type; }
    SCA_ULONG GetActionType() const { return m_actionType; }
    // Target directory of action types 3 and 5; at most 4095 bytes are kept.
    int SetActionValue(const char* value);
    const char* GetActionValue() const { return m_actionValue ? m_actionValue : ""; }
    SCA_ULONG GetSortMode() const { return m_sortMode; }
    SCA_ULONG GetNextFileId() const { return m_nextFileId; }

    SCA_DupFileList* GetFileList() { return &m_files; }
    SCA_ULONG GetFileCount() const { return m_files.Count(); }

    // A new file record under the id (SCA_NONE: the set's next file id).
    int AddFile(SCA_ULONG id, SCA_DupFile** out);
    // Appends an existing record under the list's own numbering.
    int AddFile(SCA_DupFile* file);
    int GetFile(SCA_ULONG id, SCA_DupFile** out) const { return m_files.GetItem(id, out); }

    // What the search read of each file, by file id: only a set a search of
    // this process built has them (a report file does not carry them). Any
    // file added later drops them, so that no stamp names another file.
    void SetFileStamps(std::unique_ptr<SCA_DupFileStamp[]> stamps, SCA_ULONG count);
    // The file's stamp, or null when it is not known.
    const SCA_DupFileStamp* GetFileStamp(SCA_ULONG fileId) const;

    SCA_ULONG GetSelectedFileCount() const;
    int SelectAll();
    int UnselectAll();

    // Order of two files by modification time under the set's sort mode:
    // 0 oldest first, 1 newest first, other modes keep every pair equal.
    int Compare(SCA_DupFile* a, SCA_DupFile* b) const;
    int SortFiles(SCA_ULONG mode);

    // The engine's per-set preparation; the arguments are unused.
    int Init(SCA_DupCommand* command, SCA_Event* stop);
    // Keep the oldest copy, select every later one.
    int SelectNewestDuplicates() { return DoSelect(0); }
    // Keep the newest copy, select every earlier one.
    int SelectOldestDuplicates() { return DoSelect(1); }
    int SelectOriginalByLocation(SPP_PathHash* paths, const char* location);
    int SelectDuplicatesByLocation(SPP_PathHash* paths, const char* location);
    int FindDuplicatesByLocation(SPP_PathHash* paths, const char* location, int selectedOnly) const;
    int FindDuplicatesByExtension(const char* extension) const;
    int FindDuplicatesByFileName(const char* name) const;

    // Text of the set's action, bounded by size. Always 1.
    int BuildActionTypeDescr(SPP_PathHash* paths, char* buffer, SCA_ULONG size) const;
    const char* GetActionTypeIcon() const;

    // Deletes one file record other than the original and lowers the set's
    // disk space by its size (a duplicate a removal acted on). 1, or 0 for
    // the original or an id the set does not hold.
    int RemoveFile(SCA_ULONG fileId);
    // Deletes every file record; the set is then without an original.
    int ClearAll();

    // Report-file form (one set line, the file count, the file lines) and
    // configuration-tree form.
    int Serialize(SCA_StringStor* store, SCA_DupReport* report);
    int Deserialize(SCA_StringStor* store, SCA_DupReport* report, const char* version);
    int Serialize(SCA_ConfigObj* object);
    int Deserialize(SCA_ConfigObj* object);

protected:
    int InitManualSelect(SCA_DupCommand* command);
    int DoSelect(SCA_ULONG mode);

    // Readers of the four report-file versions: a set line without ("1.0"
    // to "3.0") or with ("4.0") the signature; file lines with calendar times
    // ("1.0", "2.0") or absolute times, with attributes from "2.0" on.
    int DeserializeV1(SCA_StringStor* store, SCA_DupReport* report);
    int DeserializeV2(SCA_StringStor* store, SCA_DupReport* report);
    int DeserializeV3(SCA_StringStor* store, SCA_DupReport* report);
    int DeserializeV4(SCA_StringStor* store, SCA_DupReport* report);

private:
    int ReadStore(SCA_StringStor* store, SCA_DupReport* report, int hasSignature, int calendarTimes, int hasAttributes);
    int SetText(char** field, unsigned char* pooled, const char* text, SCA_ULONG size, SCA_DupReport* report);
    void FinishRead();
    void FreeTexts();
    void DropFileStamps();
    // Directory path of a file in upper case ("" when the id is unknown).
    static void UpperPath(SPP_PathHash* paths, const SCA_DupFile* file, char* buffer, SCA_ULONG size);

    SCA_ULONG m_setId = SCA_NONE;
    SCA_ULONG m_originalFileId = SCA_NONE;
    SCA_UINT64 m_fileSize = 0;
    SCA_UINT64 m_diskSpace = 0;
    char* m_signature = nullptr;
    SCA_DupFile* m_original = nullptr;
    char* m_actionValue = nullptr;
    SCA_ULONG m_sortMode = SCA_NONE;
    SCA_ULONG m_nextFileId = 0;
    SCA_ULONG m_actionType = SCA_NONE;
    // Written by the filtered feed, read by charts and saves on other
    // threads: a relaxed atomic byte.
    std::atomic<unsigned char> m_filtered{0};
    unsigned char m_signatureInPool = 0;
    unsigned char m_actionValueInPool = 0;
    SCA_DupFileList m_files;
    std::unique_ptr<SCA_DupFileStamp[]> m_stamps;
    SCA_ULONG m_stampCount = 0;

    // --- Report database form (SCA_DupReportSql.cpp). -------------------
public:
    // Writes the set's row under the manager's next set number and one row
    // per file into the two tables. 1 or 0.
    int Serialize(SCA_SqlManager* manager, SCA_DupReport* report, const char* setsTable, const char* filesTable);
};
