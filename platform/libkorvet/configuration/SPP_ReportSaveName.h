#pragma once

// How every door that saves a report under a typed name reads that name: a
// name ending in ".zip" is the ZIP archive of a format that can be zipped,
// of the format the name before ".zip" says. The save dialog, a command's
// own save and pelimor read it alike.

#include "SCA_Types.h"
#include "SPP_ReportFormat.h"

#include <string>

// 1 for a report file name that ends in ".zip" (any letter case; the base
// name is more than it): a save to it is a ZIP archive.
int SPP_IsZipReportName(const char* path);
// Whether a save of the format to path is written into a ZIP archive: when
// compression is asked or the name ends in ".zip", for a format that can be
// zipped. A format that cannot is written as itself whatever the name.
int SPP_IsZippedReportSave(SCA_ULONG format, int compress, const char* path);
// The format a typed report file name says: the extension before a closing
// ".zip" ("auto.html.zip" is HTML, its archive), else the name's own; null
// when it names none ("auto.zip").
const tagSPP_REPORT_FORMAT* SPP_FindReportFormatOfSaveName(SPP_REPORT_DOOR door, const char* path);
// 1 when a save of the format (zipped: into a ZIP archive) may take path as
// its name: the name ends in the format's own extension (any letter case),
// for a zipped save followed by ".zip" or ".zip" alone (the archive then
// holds the name before it with the format's extension). Anything else is
// refused with the reason, before anything is written, so that a file the
// program wrote is always one its next save of the format replaces.
int SPP_CheckReportSaveName(SCA_ULONG format, int zipped, const char* path, std::string* reason);
// The name a save of the format writes for a typed name: a base name with
// no dot at all gets the format's extension, as a file dialog adds it
// ("report" is "report.pdf" for a PDF report); any other name stays as typed
// (and meets the rule above).
std::string SPP_CompleteReportSaveName(SCA_ULONG format, const char* path);
// The format a command's own save writes to file (a name, a directory, or
// empty for a generated name): the one the name's extension says (the one
// before a closing ".zip"), as the save dialog reads a typed name, else the
// command's. A directory there says none.
SCA_ULONG SPP_CommandSaveFormat(SCA_ULONG format, const char* file);
// 1 when a command whose own save writes format to file may keep that file:
// the name its run would write passes SPP_CheckReportSaveName; a directory
// (one that is there, or a name ending in '/'), an empty name (a generated
// one) and a save with no file (the report database) always do. Every door
// that stores a command's save (the client's options, the web's form, a
// command sent to a server, a restore) checks it before anything is stored,
// so that no run of the command ends refused by its own file name.
int SPP_CheckCommandSaveName(SCA_ULONG format, const char* file, std::string* reason);
// The name of the file a ZIP archive of the format at path holds: the
// archive's name without ".zip", with the format's extension added when
// that name carries none ("a.ZIP" holds "a.csv").
std::string SPP_ZipEntryName(SCA_ULONG format, const char* path);
