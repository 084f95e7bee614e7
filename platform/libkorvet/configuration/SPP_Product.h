// Product types and what the product platform knows about each of them.
//
// One installation has one product configuration ("pelmr") whose product
// type tells the programs what they are part of:
//   133  desktop product: the GUI client and the command-line program on one
//        machine, no server;
//   136  server product: the server pelmrs with its clients; the default
//        type of a new product configuration, and the type whose control
//        port clients use when none is configured;
//   141  server product of the same family for larger sites (the server
//        accepts it like 136).
// The server starts only on 136 or 141; the command-line program accepts
// 133, 136 and 141. Codes of other products of the platform (101 to 112,
// 137, 138 ...) are known only to the family tests of SPP_Config.
#pragma once

#include "SCA_Types.h"
#include "SPP_ReportFormat.h"

constexpr SCA_ULONG SPP_PRODUCT_DESKTOP = 133;
constexpr SCA_ULONG SPP_PRODUCT_SERVER = 136;
constexpr SCA_ULONG SPP_PRODUCT_SERVER_ENTERPRISE = 141;

// Default ports of the server products.
constexpr SCA_USHORT SPP_DEFAULT_CONTROL_PORT = 9610;
constexpr SCA_USHORT SPP_DEFAULT_WEB_PORT = 9611;

// The built-in server account, the default value of the product
// configuration's account setting. A server whose login is still this
// account warns at every start.
constexpr const char SPP_BUILTIN_USER_NAME[] = "admin";
constexpr const char SPP_BUILTIN_PASSWORD[] = "vetro";

// 1 for 133, 136 and 141.
int SPP_IsKnownProduct(SCA_ULONG productType);
// 1 for the server products 136 and 141.
int SPP_IsServer(SCA_ULONG productType);
// Default control and web ports of a product (0 for unknown products).
SCA_USHORT SPP_GetControlPort(SCA_ULONG productType);
SCA_USHORT SPP_GetWebAccessPort(SCA_ULONG productType);
// "Pelimor Server", "Pelimor Enterprise Server", "Pelimor"; "Unknown" else.
const char* SPP_GetProductName(SCA_ULONG productType);
// Short name that starts log file names: "pelmrs" for servers, "pelmr".
const char* SPP_GetProductSName(SCA_ULONG productType);
// Family name, the same for every product: "Pelimor".
const char* SPP_GetFamilyName(SCA_ULONG productType);
const char* SPP_GetFamilyNameEx(SCA_ULONG productType);
const char* SPP_GetProductFFamily(SCA_ULONG productType);
// Most scanner or worker threads a command may ask for: twice the local
// processors, at most the cap of the product (the server's cap below, 16
// for the desktop product).
SCA_ULONG SPP_GetMaxProcThreads(SCA_ULONG productType);
// The server's cap on a command's scanner and worker threads. Commands run
// on the server, so a client offers this range whatever its own processors.
constexpr SCA_ULONG SPP_SERVER_MAX_PROC_THREADS = 32;

// File extension of a report format that writes a file (the table's, see
// SPP_ReportFormat.h); nullptr for the database and for codes that are no
// report format.
const char* SPP_GetReportFileExt(SCA_ULONG format);
// 1 for the formats that can be written into a ZIP archive (the table's
// compressible column: HTML, text, CSV, XML, JSON).
int SPP_IsReportCompressible(SCA_ULONG format);
// Whether a save of the format may put its file at path: 1 when nothing is
// there, or a regular file whose name ends in the format's extension (any
// case; or ".zip" when compressed is set). Anything else there may be a file of
// the user's that the save would destroy: 0 with the reason in *reason (a
// fixed text).
int SPP_MayReplaceReportFile(SCA_ULONG format, int compressed, const char* path, const char** reason);

// Report path from a save option's text: empty text gives a generated name
// in the current directory, a text naming an existing directory a generated
// name in it, anything else is the file name itself (given the format's
// extension when it has none). Generated names are
// "<family> <title> YYYY-MM-DD HH-MM-SS.<ext>", with " (2)", " (3)" ...
// before the extension when that name (or its ".zip") is taken, and for
// them *manage is 1 (old reports beside it may be pruned); a given file name
// gives 0.
// output receives at most size bytes. 1, or 0 for an unknown format or a
// path that does not fit.
int SPP_BuildReportFileName(SCA_ULONG format, const char* familyName, const char* title, const char* option,
                            char* output, SCA_ULONG size, int* manage);
int SPP_BuildReportFileNameEx(SCA_ULONG productType, SCA_ULONG format, const char* option, char* output, SCA_ULONG size,
                              int* manage);
