// Exporter of a classification's categories: the mode text it heads its
// output with.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_CatExporter : public SCA_Object {
public:
    SCA_CatExporter() { m_status = 1; }

    SCA_RECORD_TEXT(ClsModeDescr, m_clsModeDescr)

private:
    char m_clsModeDescr[SCA_NAME_SIZE] = {};
};
