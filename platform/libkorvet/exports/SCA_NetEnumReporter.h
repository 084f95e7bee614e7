// Reports of a network scan: the server list (one row per server) or the
// share list (one row per share of every server), as HTML, text, CSV, PDF
// or an Excel workbook. Every format is written whole to a temporary file
// beside the target and renamed over it, so a failed save leaves the target
// as it was. Names from the network are escaped for each format: markup,
// separators, control characters and formula-looking texts stay inert.
#pragma once

#include "SCA_List.h"
#include "SCA_NetEnumServer.h"
#include "SCA_Object.h"

class SPP_Config;
class SPP_ConfigUser;

// Report format codes the reporter writes.
constexpr SCA_ULONG SCA_NETENUM_REPORT_HTML = 0;
constexpr SCA_ULONG SCA_NETENUM_REPORT_TEXT = 1;
constexpr SCA_ULONG SCA_NETENUM_REPORT_CSV = 2;
constexpr SCA_ULONG SCA_NETENUM_REPORT_PDF = 6;
constexpr SCA_ULONG SCA_NETENUM_REPORT_EXCEL = 9;

class SCA_NetEnumReporter : public SCA_Object {
public:
    SCA_NetEnumReporter(SPP_Config* config, SPP_ConfigUser* user) : m_config(config), m_user(user) {}

    // 1 when the file was written; 0 (reported at level 5) for an unknown
    // format, a null list or path, or a failed write.
    int SaveServerList(SCA_List<SCA_NetEnumServer*>* servers, SCA_ULONG format, const char* path);
    int SaveShareList(SCA_List<SCA_NetEnumServer*>* servers, SCA_ULONG format, const char* path);

    // The Excel cell colour of a server status, 0xRRGGBB.
    static SCA_ULONG GetStatusColorExcel(SCA_ULONG status)
    {
        switch (status) {
        case 0: return 0xE0F0FF;
        case 1: return 0xF0FFF0;
        case 4: return 0xFFFFD0;
        case 5: return 0xFFE0E0;
        default: return 0xFFFFFF;
        }
    }
    static int IsStatusFondBold(SCA_ULONG status) { return status == 4 || status == 5; }

private:
    int Save(SCA_List<SCA_NetEnumServer*>* servers, SCA_ULONG format, const char* path, int shares);

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
};
