#include "SCA_XlsWorkbook.h"

#include "SCA_Report.h"
#include "SCA_TempDir.h"
#include "SCA_Utf8.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <unistd.h>
#include <unordered_map>

namespace {

// Excel keeps at most this many characters in a cell.
constexpr std::size_t kMaxCellBytes = 32767;

// Failed cell writes by sheet, until the sheet's workbook is closed or
// dropped. WriteString knows only the sheet; a failure is rare, so one
// guarded table serves every workbook of the process.
std::mutex g_cellErrorsLock;
std::unordered_map<const lxw_worksheet*, lxw_error> g_cellErrors;

} // namespace

SCA_XlsWorkbook::~SCA_XlsWorkbook()
{
    Discard();
}

lxw_workbook* SCA_XlsWorkbook::Create(const char* target, SCA_ULONG* error)
{
    Discard();
    m_tmpDir = SCA_GetTempDirPath();
    if (m_tmpDir.empty()) {
        if (error)
            *error = ENOENT;
        return nullptr;
    }
    if (!SCA_CreateTempBeside(target, ".xlsx-", &m_tempPath, error))
        return nullptr;
    m_target = target;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_tmpDir.data();
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(m_tempPath.c_str(), &options);
    if (!m_workbook) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        if (error)
            *error = ENOMEM;
    }
    return m_workbook;
}

lxw_workbook* SCA_XlsWorkbook::Create(const char* target, const Properties& properties, const char* cannotCreate)
{
    if (!target || !Create(target)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s - %s", cannotCreate, target ? target : "");
        return nullptr;
    }
    const std::string title = CellText(properties.title);
    const std::string author = CellText(properties.author);
    const std::string category = CellText(properties.category);
    const std::string keywords = CellText(properties.keywords);
    // The library keeps copies of the texts.
    lxw_doc_properties document = {};
    document.title = const_cast<char*>(title.c_str());
    document.subject = const_cast<char*>(title.c_str());
    document.author = const_cast<char*>(author.c_str());
    document.category = const_cast<char*>(category.c_str());
    document.keywords = const_cast<char*>(keywords.c_str());
    workbook_set_properties(m_workbook, &document);
    return m_workbook;
}

lxw_error SCA_XlsWorkbook::TakeCellError()
{
    lxw_error first = LXW_NO_ERROR;
    const std::lock_guard<std::mutex> hold(g_cellErrorsLock);
    if (g_cellErrors.empty())
        return first;
    lxw_worksheet* sheet = nullptr;
    STAILQ_FOREACH(sheet, m_workbook->worksheets, list_pointers)
    {
        auto found = g_cellErrors.find(sheet);
        if (found == g_cellErrors.end())
            continue;
        if (first == LXW_NO_ERROR)
            first = found->second;
        g_cellErrors.erase(found);
    }
    return first;
}

lxw_error SCA_XlsWorkbook::Close()
{
    if (!m_workbook)
        return LXW_ERROR_NULL_PARAMETER_IGNORED;
    lxw_error result = TakeCellError();
    // The library streams each sheet's rows to a temporary file and does
    // not look at what that write answered: a full disk would lose rows.
    lxw_worksheet* sheet = nullptr;
    STAILQ_FOREACH(sheet, m_workbook->worksheets, list_pointers)
    {
        if (result == LXW_NO_ERROR && sheet->optimize_tmpfile &&
            (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile)))
            result = LXW_ERROR_CREATING_TMPFILE;
    }
    if (result != LXW_NO_ERROR) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XlsWorkbook::Close: cannot write %s - %s", m_target.c_str(),
                   lxw_strerror(result));
        Discard();
        return result;
    }
    result = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (result == LXW_NO_ERROR && !SCA_CommitTempFile(m_tempPath, m_target.c_str()))
        result = LXW_ERROR_CREATING_TMPFILE;
    if (result != LXW_NO_ERROR)
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return result;
}

void SCA_XlsWorkbook::Discard()
{
    if (m_workbook) {
        TakeCellError();
        // Freed without being packed: a dropped workbook is never written,
        // so a stop does not wait for the packing of what was written. The
        // rows streamed so far sit in one temporary file per sheet, which
        // the library closes only when it packs.
        lxw_worksheet* sheet = nullptr;
        STAILQ_FOREACH(sheet, m_workbook->worksheets, list_pointers)
        {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

std::string SCA_XlsWorkbook::CellText(const char* text)
{
    std::string clean = SCA_Utf8ForPrint(text ? text : "", SCA_IsXmlNoncharacter);
    if (clean.size() > kMaxCellBytes)
        clean.resize(SCA_Utf8CutLength(clean, kMaxCellBytes));
    return clean;
}

lxw_error SCA_XlsWorkbook::WriteString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const char* text,
                                       lxw_format* format)
{
    const std::string clean = CellText(text);
    const lxw_error result = worksheet_write_string(sheet, row, col, clean.c_str(), format);
    if (result != LXW_NO_ERROR && sheet) {
        const std::lock_guard<std::mutex> hold(g_cellErrorsLock);
        try {
            g_cellErrors.emplace(sheet, result);
        } catch (const std::bad_alloc&) {
            // Unkept, the failure still has its answer here.
        }
    }
    return result;
}
