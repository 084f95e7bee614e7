/*
 * Answers questions about product types and report formats, and decides what report files may be
 * called. Format facts come from the row that SPP_FindReportFormat returns, so a format without a
 * row or without a file is handled in each function that needs one. For a name given with a
 * command, SPP_CheckCommandSaveName picks the format, completes the name and then checks it.
 * SPP_BuildReportFileName makes the final path, and SPP_MayReplaceReportFile judges whether a file
 * already there may be overwritten.
 */
#include "SPP_Product.h"
#include "SPP_ReportSaveName.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <thread>

int SPP_IsKnownProduct(SCA_ULONG productType)
{
    return productType == SPP_PRODUCT_DESKTOP || SPP_IsServer(productType);
}

int SPP_IsServer(SCA_ULONG productType)
{
    return productType == SPP_PRODUCT_SERVER || productType == SPP_PRODUCT_SERVER_ENTERPRISE ? 1 : 0;
}

// An unknown product type gets 0 instead of a port, here and in SPP_GetWebAccessPort.
SCA_USHORT SPP_GetControlPort(SCA_ULONG productType)
{
    return SPP_IsKnownProduct(productType) ? SPP_DEFAULT_CONTROL_PORT : 0;
}

SCA_USHORT SPP_GetWebAccessPort(SCA_ULONG productType)
{
    return SPP_IsKnownProduct(productType) ? SPP_DEFAULT_WEB_PORT : 0;
}

const char* SPP_GetProductName(SCA_ULONG productType)
{
    switch (productType) {
    case SPP_PRODUCT_DESKTOP: return "Pelimor";
    case SPP_PRODUCT_SERVER: return "Pelimor Server";
    case SPP_PRODUCT_SERVER_ENTERPRISE: return "Pelimor Enterprise Server";
    default: return "Unknown";
    }
}

const char* SPP_GetProductSName(SCA_ULONG productType)
{
    return SPP_IsServer(productType) ? "pelmrs" : "pelmr";
}

const char* SPP_GetFamilyName(SCA_ULONG)
{
    return "Pelimor";
}

const char* SPP_GetFamilyNameEx(SCA_ULONG productType)
{
    return SPP_GetFamilyName(productType);
}

const char* SPP_GetProductFFamily(SCA_ULONG productType)
{
    return SPP_GetFamilyName(productType);
}

// Two threads per processor, up to a limit: a desktop product with 6 processors gets 12, with 12
// processors 16 instead of 24.
SCA_ULONG SPP_GetMaxProcThreads(SCA_ULONG productType)
{
    unsigned cpus = std::thread::hardware_concurrency();
    SCA_ULONG limit = SPP_IsServer(productType) ? SPP_SERVER_MAX_PROC_THREADS : 16;
    // hardware_concurrency may return 0 when the count is not known; without this case the result
    // would be 0 threads.
    if (cpus == 0)
        return 4;
    return cpus * 2 < limit ? cpus * 2 : limit;
}

// Null both for an unknown format and for one that has no file, so callers must test the result
// before using it.
const char* SPP_GetReportFileExt(SCA_ULONG format)
{
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(format);
    return row && row->file ? row->extension : nullptr;
}

int SPP_IsReportCompressible(SCA_ULONG format)
{
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(format);
    return row && row->compressible ? 1 : 0;
}

int SPP_IsZipReportName(const char* path)
{
    if (!path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const std::size_t length = std::strlen(base);
    // Something must stand before ".zip": "a.zip" counts, ".zip" alone does not. Callers that cut
    // off the last four characters therefore keep at least one.
    return length > 4 && strcasecmp(base + length - 4, ".zip") == 0 ? 1 : 0;
}

int SPP_IsZippedReportSave(SCA_ULONG format, int compress, const char* path)
{
    // A name ending in .zip asks for an archive just as the compress flag does, but neither has an
    // effect on a format that is not compressible.
    return (compress || SPP_IsZipReportName(path)) && SPP_IsReportCompressible(format) ? 1 : 0;
}

namespace {

// The name's part after its last dot, or "" (a leading dot starts none).
std::string NameExtension(const std::string& base)
{
    // "a.b.txt" gives "txt"; ".txt" and "a." both give an empty text.
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot + 1);
}

std::string BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

// The name's ending must agree with what will be written, both archive or plain file and the
// format's extension, ignoring case. The reason is optional and is set only on refusal.
int SPP_CheckReportSaveName(SCA_ULONG format, int zipped, const char* path, std::string* reason)
{
    auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return 0;
    };
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(format);
    if (!row || !row->file || !row->extension)
        return refuse("the format has no file");
    if (!path || !*path)
        return refuse("no report file name");
    std::string base = BaseName(path);
    const std::string own = std::string(".") + row->extension;
    const bool zipName = SPP_IsZipReportName(path) != 0;
    if (zipName && !(zipped && row->compressible))
        return refuse("a " + std::string(row->name) + " report is not written into a ZIP archive: end the name in " +
                      own);
    if (zipped && !zipName)
        return refuse("a ZIP archive's name ends in .zip");
    if (zipName) {
        // Judge the name inside the archive. For a format with the extension "txt", "r.zip" and
        // "r.txt.zip" pass, while "r.csv.zip" is refused because "csv" is left after the cut.
        base.resize(base.size() - 4);
        const std::string inner = NameExtension(base);
        if (inner.empty() || strcasecmp(inner.c_str(), row->extension) == 0)
            return 1;
        return refuse("the name's extension ." + inner + " is not the " + own + " of a " + row->name +
                      " report: end the name in " + own + " or " + own + ".zip");
    }
    // A plain name must carry the extension itself; unlike the archive case, a missing one is
    // refused. SPP_CheckCommandSaveName completes the name first for this reason.
    const std::string ext = NameExtension(base);
    if (strcasecmp(ext.c_str(), row->extension) == 0)
        return 1;
    return refuse((ext.empty()
                       ? std::string("the name has no extension")
                       : "the name's extension ." + ext + " is not the " + own + " of a " + row->name + " report") +
                  ": end the name in " + own + (row->compressible ? " or " + own + ".zip" : std::string()));
}

namespace {

// A trailing slash is enough, even if nothing exists there yet. stat follows links, so a link to a
// directory counts as one.
int IsDirectoryName(const char* file)
{
    struct stat st;
    const std::size_t length = std::strlen(file);
    return (length > 0 && file[length - 1] == '/') || (stat(file, &st) == 0 && S_ISDIR(st.st_mode));
}

} // namespace

// The extension in a file name can override the requested format. An empty name or a directory
// says nothing about the format, nor does a name for which no row is found, so the request stands.
SCA_ULONG SPP_CommandSaveFormat(SCA_ULONG format, const char* file)
{
    if (!file || !*file || IsDirectoryName(file))
        return format;
    const tagSPP_REPORT_FORMAT* named = SPP_FindReportFormatOfSaveName(SPP_DOOR_SAVE_DIALOG, file);
    return named ? named->code : format;
}

int SPP_CheckCommandSaveName(SCA_ULONG format, const char* file, std::string* reason)
{
    // Nothing to check yet: with no name or only a directory, the file name is generated later.
    if (!file || !*file || IsDirectoryName(file))
        return 1;
    const SCA_ULONG written = SPP_CommandSaveFormat(format, file);
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(written);
    if (!row || !row->file)
        return 1;
    const std::string name = SPP_CompleteReportSaveName(written, file);
    // The compress flag is passed as 0, so only a name ending in .zip makes this an archive. The
    // completed name is checked, not the typed one: "r" passes because it has become "r.txt" for a
    // "txt" format.
    return SPP_CheckReportSaveName(written, SPP_IsZippedReportSave(written, 0, name.c_str()), name.c_str(), reason);
}

std::string SPP_CompleteReportSaveName(SCA_ULONG format, const char* path)
{
    std::string name = path ? path : "";
    const char* ext = SPP_GetReportFileExt(format);
    // Any dot in the last part of the path stops the completion, so "report 1.2" is left as it is.
    // Dots in directory names do not matter.
    if (ext && !name.empty() && BaseName(name.c_str()).find('.') == std::string::npos)
        name += std::string(".") + ext;
    return name;
}

// The entry is named without directories and without ".zip": for a "txt" format, "out/r.zip" and
// "out/r.txt.zip" both give "r.txt".
std::string SPP_ZipEntryName(SCA_ULONG format, const char* path)
{
    std::string base = BaseName(path ? path : "");
    if (SPP_IsZipReportName(path))
        base.resize(base.size() - 4);
    const char* ext = SPP_GetReportFileExt(format);
    if (ext && NameExtension(base).empty())
        base += std::string(".") + ext;
    return base;
}

// Decides by the file's kind and name, not by its content. The reason points to a constant text
// that the caller must not free, and it stays untouched when the answer is 1.
int SPP_MayReplaceReportFile(SCA_ULONG format, int compressed, const char* path, const char** reason)
{
    const char* ext = SPP_GetReportFileExt(format);
    const bool zipped = compressed && SPP_IsReportCompressible(format);
    if (!path || !*path) {
        if (reason)
            *reason = "no report file name";
        return 0;
    }
    // A format with no file of its own is refused by its writer.
    struct stat st;
    // lstat looks at a link itself, so an existing link is refused below as not a regular file,
    // whatever it points to. When lstat fails, the path is treated as free.
    if (lstat(path, &st) != 0)
        return 1;
    if (!ext) {
        if (reason)
            *reason = "it exists and the format has no file extension";
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        if (reason)
            *reason = "it exists and is not a regular file";
        return 0;
    }
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    const char* dot = std::strrchr(base, '.');
    bool own = dot && strcasecmp(dot + 1, ext) == 0;
    if (!own && dot && zipped && strcasecmp(dot + 1, "zip") == 0) {
        // An archive is the report's only when the name before ".zip" has
        // no extension or the format's own: this save never writes another.
        const std::string inner = NameExtension(std::string(base, dot));
        // For a "txt" format saved as an archive, "r.zip" and "r.txt.zip" may be replaced,
        // "r.csv.zip" may not.
        own = inner.empty() || strcasecmp(inner.c_str(), ext) == 0;
    }
    if (!own) {
        if (reason)
            *reason = "it exists and does not carry the report's extension";
        return 0;
    }
    return 1;
}

// An option that is not an existing directory is taken as the file name; a directory or no option
// leads to a generated name. On success *manage is 1 for a generated name and 0 for a given one;
// on failure it is not set.
int SPP_BuildReportFileName(SCA_ULONG format, const char* familyName, const char* title, const char* option,
                            char* output, SCA_ULONG size, int* manage)
{
    const char* ext = SPP_GetReportFileExt(format);
    if (!ext || !output || size == 0)
        return 0;
    output[0] = 0;
    int written;
    int generated = 0;
    struct stat st;
    if (option && *option && !(stat(option, &st) == 0 && S_ISDIR(st.st_mode))) {
        written = std::snprintf(output, size, "%s", SPP_CompleteReportSaveName(format, option).c_str());
    } else {
        std::time_t now = std::time(nullptr);
        struct tm tmv;
        localtime_r(&now, &tmv);
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H-%M-%S", &tmv);
        const char* dir = (option && *option) ? option : ".";
        std::size_t dirLen = std::strlen(dir);
        const char* sep = (dirLen > 0 && dir[dirLen - 1] == '/') ? "" : "/";
        // A generated name never names a file that is there already, plain
        // or zipped: two reports made within one second get a counter.
        for (unsigned counter = 1;; ++counter) {
            char suffix[16] = "";
            if (counter > 1)
                std::snprintf(suffix, sizeof(suffix), " (%u)", counter);
            // The first try has no suffix, the next ones end in " (2)", " (3)" and so on, before
            // the extension. The time is written with dashes and holds no colon or slash.
            written = std::snprintf(output, size, "%s%s%s %s %s%s.%s", dir, sep, familyName ? familyName : "",
                                    title ? title : "", stamp, suffix, ext);
            // A name that was cut off leaves the loop before it is looked up; the test after the
            // loop turns it into a failure.
            if (written < 0 || static_cast<SCA_ULONG>(written) >= size || counter >= 1000)
                break;
            std::string zipped = std::string(output) + ".zip";
            struct stat existing;
            // lstat also finds a link whose target is gone, so such a name counts as taken.
            if (lstat(output, &existing) != 0 && lstat(zipped.c_str(), &existing) != 0)
                break;
        }
        generated = 1;
    }
    if (written < 0 || static_cast<SCA_ULONG>(written) >= size) {
        // The caller gets an empty text and not a shortened path that could name another file.
        output[0] = 0;
        return 0;
    }
    if (manage)
        *manage = generated;
    return 1;
}

// The product type only supplies the family name at the start of a generated name; a file name
// given in option is not affected by it.
int SPP_BuildReportFileNameEx(SCA_ULONG productType, SCA_ULONG format, const char* option, char* output, SCA_ULONG size,
                              int* manage)
{
    return SPP_BuildReportFileName(format, SPP_GetFamilyNameEx(productType), "Duplicate Files", option, output, size,
                                   manage);
}
