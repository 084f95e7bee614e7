// The reports held in the report database, as catalogue entries; item id =
// report id. The list owns its entries.
#pragma once

#include "SCA_List.h"
#include "SCA_SqlReportInfo.h"

class SCA_SqlManager;

class SCA_SqlReportList : public SCA_List<SCA_SqlReportInfo*> {
public:
    SCA_SqlReportList() { m_status = 1; }
    ~SCA_SqlReportList() override { ClearAll(); }

    // Reads the complete reports of a type (every type for SCA_NONE) from a
    // connected manager. clear != 0 empties the list first; oldestFirst != 0
    // appends them in the order they were stored, else newest first. 1 or 0
    // (the entries read so far stay).
    int Load(SCA_SqlManager* manager, SCA_ULONG reportType, int clear, int oldestFirst);
    // Deletes every entry. Always 1.
    int ClearAll();
};
