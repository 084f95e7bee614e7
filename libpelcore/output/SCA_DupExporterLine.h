// Frame of the line-oriented full-report writers (HTML, text, CSV, XML,
// JSON): where their lines go, how an export to a file, into a ZIP archive or
// into a line list runs, and the rules of the set list they share.
//
// A writer is built on the stack by the reporter's worker, used for one
// export and destroyed. It reads the report and the reporter's options and
// never changes the report.
//
// File output never writes the target in place: the document goes to a new
// temporary file beside it (exclusive create, mode 0666 less the umask),
// which is flushed and renamed over the target when the whole document was
// written. A failure or a stop removes only that temporary file. A target
// that is not a regular file (a link included), or that the user may not
// write, is refused.
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"
#include "SCA_Time.h"
#include "tagSCA_CLS_CATEGORY.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class SCA_DupFile;
class SCA_DupReport;
class SCA_DupReporter;
class SCA_DupSet;
class SCA_File;
class SCA_StringList;
class SCA_ZipFile;

// Text shown for a directory that the report's path table does not hold.
constexpr const char SCA_UNKNOWN_PATH_TEXT[] = "[unknown]";
// The version text every generated document carries.
constexpr const char SCA_DOCUMENT_VERSION[] = "18.4.12";

class SCA_DupExporterLine : public SCA_Object {
public:
    // writerName names the writer in its messages ("SCA_DupExporterCsv").
    SCA_DupExporterLine(SCA_DupReporter* reporter, const char* writerName);
    ~SCA_DupExporterLine() override;

    SCA_DupExporterLine(const SCA_DupExporterLine&) = delete;
    SCA_DupExporterLine& operator=(const SCA_DupExporterLine&) = delete;

    // DoExportZip when the reporter's compress flag is set, else DoExportPlain.
    int DoExport(SCA_DupReport* report, const char* path);
    int DoExportPlain(SCA_DupReport* report, const char* path);
    // One entry named after the archive's file name without its last
    // extension ("y.csv.zip" holds "y.csv").
    int DoExportZip(SCA_DupReport* report, const char* path);
    // Appends the document's lines to the caller's list.
    int DoExportList(SCA_DupReport* report, SCA_StringList* lines);

    // One line of the document to the current target (the list, else the
    // file, else the archive).
    virtual int WriteLine(const char* text);
    int WriteLine(const std::string& text) { return WriteLine(text.c_str()); }
    __attribute__((format(printf, 2, 3))) int WriteFormat(const char* format, ...);

protected:
    // The whole document.
    virtual int ExportDocument(SCA_DupReport* report) = 0;
    // Text and CSV writers may start a file with the UTF-8 header.
    virtual int WantsUtf8Header() { return 0; }

    // --- Set list rules. -------------------------------------------------
    // T: the filtered set count with the filter on, else every set the
    // search found (more than the report holds when it kept only the top).
    SCA_ULONG GetListedTotal(SCA_DupReport* report);
    // S: the smaller of the sets the report can list (filtered or held) and
    // the reporter's max set; fewer than T marks the list "Top S".
    SCA_ULONG GetShownSets(SCA_DupReport* report);
    // "Top " when S is less than T, else "".
    const char* GetTopPrefix(SCA_DupReport* report);
    // Whether a set is written (the filter skips sets it does not match).
    int IsSetWritten(SCA_DupSet* set);
    // Visits the sets in report order: calls write with each written set and
    // its number (from 1), reports progress after each visited set and ends
    // after S written sets. 0 when write failed or a stop was asked for.
    int WalkSets(SCA_DupReport* report, const std::function<int(SCA_DupSet*, SCA_ULONG)>& write);
    // The generator line's texts.
    const char* GetProductName();
    const char* GetProductUrl();
    // Progress after each visited set; 0 when a stop was asked for.
    int SetVisited(SCA_ULONG visited);
    // 1 when signatures are shown (the option is on, mode 5, a signature type).
    int ShowSignatures(SCA_DupReport* report);
    // The set's original file, or its first file.
    static SCA_DupFile* GetShownOriginal(SCA_DupSet* set);
    // Directory text of a path id, "[unknown]" when the table lacks it.
    static const char* GetDirText(SCA_DupReport* report, SCA_ULONG pathId);
    // Directory and name joined with '/', in a buffer of the writer that the
    // next call reuses.
    const std::string& FullName(SCA_DupReport* report, SCA_DupFile* file);
    // Splits an absolute time into local date and time; 0 when the calendar
    // cannot hold it. Results are kept per quarter of an hour, as local time
    // offsets change only on such boundaries.
    int ConvertTime(SCA_UINT64 absTime, tagSCA_DATE* date, tagSCA_TIME* time);
    // Appends "YYYY/MM/DD HH:MM:SS" of the local time; nothing when the
    // calendar cannot hold it.
    void AppendSortableTime(std::string& out, SCA_UINT64 absTime);
    // Date and time texts of an absolute time (the reporter's date format and
    // delimiter); empty texts for a time the calendar cannot hold.
    void DateTimeTexts(SCA_UINT64 absTime, char* date, SCA_ULONG dateSize, char* time, SCA_ULONG timeSize);

    // --- Category section. ----------------------------------------------
    // 1 when the section is written: the option is on and the reporter has a
    // table with at least one category.
    int HasCategorySection();
    // The categories chosen by the reporter (all flag 0) and the title;
    // 0 when the array cannot be made (reported).
    int ChooseCategories(SCA_List<tagSCA_CLS_CATEGORY*>* chosen, char* title, SCA_ULONG titleSize);
    // A category's share of the category space in percent (0 when either is 0).
    double CategoryPercent(const tagSCA_CLS_CATEGORY* category);

    SCA_DupReporter* m_reporter;
    SCA_ULONG m_setLimit = 0;
    const char* m_writerName;

private:
    int BeginTarget(SCA_DupReport* report);
    // Refuses a target that is not a regular file or that may not be written.
    int CheckTarget(const char* path);
    // A new temporary file's path beside the target; 0 when none could be made.
    int MakeTempFile(const char* path, std::string* tempPath, SCA_ULONG* error);
    int FlushFileBuffer();
    void CloseTargets();

    std::unique_ptr<SCA_File> m_file;
    std::unique_ptr<SCA_ZipFile> m_zip;
    SCA_StringList* m_list = nullptr;
    std::string m_fileBuffer; // lines not yet written to the file
    std::string m_line; // WriteFormat's line
    std::string m_fullName; // FullName's result
    SCA_UINT64 m_windowStart = ~0ull; // start (seconds) of the cached quarter hour
    struct tagSCA_DATE m_windowDate {};
    struct tagSCA_TIME m_windowTime {};
    struct tagSCA_DATE m_textDate {}; // the date DateTimeTexts last formatted
    char m_dateText[SCA_DATE_SIZE] = {};
    int m_writeFailed = 0;
    SCA_ULONG m_writeError = 0; // the first refused write's code, 0 when none gave one
};

// Text for plain text output: invalid UTF-8 as U+FFFD, control characters
// as '?'.
void SCA_AppendPlainText(std::string& out, std::string_view text);
std::string SCA_PlainText(std::string_view text);
// A file or directory name for a format that carries any character but no
// bytes that are not UTF-8 (JSON, CSV, and XML): such a byte as "\xNN" and a
// backslash doubled, so the name still leads back to its bytes; every other character stays for the format's own escaping. With
// xmlChars, also the characters an XML document cannot hold (controls other
// than tab, newline and carriage return as "\xNN"; U+FFFE and U+FFFF as
// "\ufffe", "\uffff"). The report database keeps names in the same form
// (SCA_AppendByteEscapes).
void SCA_AppendNameBytes(std::string& out, std::string_view name, bool xmlChars = false);
std::string SCA_NameBytes(std::string_view name, bool xmlChars = false);
