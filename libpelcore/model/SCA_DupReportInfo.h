// Description of one duplicate-files report without its sets: who ran which
// command where and when, how long it took, what it scanned and what it
// found. The base of SCA_DupReport and, on its own, the entry of the report
// index and of the report lists handed between server and clients.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_ReportHeader.h"
#include "SCA_SharedValue.h"

#include <string>

// The times, counters and status of a running search, the header's and the
// report's own, are written by the engine's thread while displays and status
// objects read them: shared values, each read whole.
class SCA_DupReportInfo : public SCA_ReportHeader<SCA_SharedValue> {
public:
    SCA_DupReportInfo();
    ~SCA_DupReportInfo() override = default;

    SCA_DupReportInfo(const SCA_DupReportInfo&) = delete;
    SCA_DupReportInfo& operator=(const SCA_DupReportInfo&) = delete;

    // The report file's whole path. A path that does not fit (4096 bytes with
    // the terminator) is refused and the old one stays: a cut path would name
    // another file.
    const char* GetFileName() const { return m_fileName.c_str(); }
    int SetFileName(const char* path);
    SCA_RECORD_VALUE(SCA_ULONG, DupSets, m_dupSets)
    SCA_RECORD_VALUE(SCA_ULONG, DupFiles, m_dupFiles)
    // The dup space: bytes taken by the files beyond the first of each set.
    SCA_RECORD_VALUE(SCA_UINT64, DiskSpace, m_dupSpace)
    SCA_RECORD_VALUE(SCA_ULONG, ExcludedFiles, m_excludedFiles)
    SCA_RECORD_VALUE(SCA_UINT64, ExcludedSpace, m_excludedSpace)

    // The moment of the report with its date ("yyyy/mm/dd") and time
    // ("hh:mm:ss") texts, all from the one reading: the report database keeps
    // the moment and finds a report again by the texts.
    void SetMoment(SCA_UINT64 absTime);

    // The 31 keyed fields, in the index's order. Always 1.
    int Serialize(SCA_ConfigObj* object) const;
    // Reads every key present; missing keys leave their fields. 1, or 0 when
    // the FileName is too long to hold (it is then left empty).
    int Deserialize(SCA_ConfigObj* object);
    // Copies every header field of other, the entry's ids and file name
    // too; each shared value is read and written whole.
    void CopyHeaderFrom(const SCA_DupReportInfo& other);
    // CopyHeaderFrom, or 0 for no other.
    int SetContent(SCA_DupReportInfo* other);
    // A new entry with the same content, or null.
    SCA_DupReportInfo* Clone();

    // prefix, then "NA" or "<n> Duplicate(s), <space>", bounded by size.
    int BuildStatusString(const char* prefix, char* buffer, SCA_ULONG size) const;
    // Same host name and input signature (exact texts) and the same command:
    // the same command id where both have one, else the same label (the
    // command's name), which must not be empty.
    int IsSameDataProcessed(SCA_DupReportInfo* other) const;
    // Same label, host name and a same input signature that is not empty: the
    // same command's search of the same inputs, told where a report keeps no
    // command id (a database report keeps only its command's name, the
    // label). Two commands over one folder stay apart. An empty signature
    // says nothing of the inputs and matches none.
    int IsSameLabelledInputOf(SCA_DupReportInfo* other) const;
    // 0 for the partial report of a search that was stopped or failed, or
    // that completed with errors (input it could not read: a disk that went
    // away midway leaves most of it out): it is kept and listed, but never
    // stands for its inputs in the history and the analyses. 1 otherwise.
    int IsComplete() const;
    // The mark every listing shows beside a report that is not complete
    // ("Partial - Search Stopped", "Partial - Search Failed", "Completed With
    // Errors"), or null for a complete one.
    const char* GetPartialMark() const;
    // 1 when newer, a later report of the same data, makes this one old: a
    // complete report replaces any older one; one that completed with
    // errors replaces only an older one with errors; a stopped or failed
    // search's replaces none.
    int IsReplacedBy(const SCA_DupReportInfo* newer) const;

protected:
    // The keys an object holds the header under. An entry of the index or of
    // a report list holds the entry's own ids (ReportId, CommandId, FileName,
    // ReportStatus) and names the dup space "DupSpace"; a report's state
    // holds none of those ids and names it "WastedSpace".
    struct HeaderKeys {
        bool entryIds;
        const char* dupSpace;
    };
    static constexpr HeaderKeys kEntryKeys{true, "DupSpace"};
    static constexpr HeaderKeys kReportKeys{false, "WastedSpace"};

    // Adds the header's fields under keys, in the index's order.
    void WriteHeader(SCA_ConfigObj* object, const HeaderKeys& keys) const;
    // Reads the header's keys present; missing keys leave their fields. 1, or
    // 0 when the FileName is too long to hold (it is then left empty).
    int ReadHeader(SCA_ConfigObj* object, const HeaderKeys& keys);

    // Held at its own length: the index keeps thousands of entries.
    std::string m_fileName;
    SCA_SharedValue<SCA_ULONG> m_dupSets{0};
    SCA_SharedValue<SCA_ULONG> m_dupFiles{0};
    SCA_SharedValue<SCA_UINT64> m_dupSpace{0};
    SCA_SharedValue<SCA_ULONG> m_excludedFiles{0};
    SCA_SharedValue<SCA_UINT64> m_excludedSpace{0};

private:
    // The one list of the header's fields: hands visit each key with that
    // field of every info given, in the index's order.
    template <class Visit, class... Info>
    static void VisitHeader(const HeaderKeys& keys, Visit&& visit, Info&... info);
};
