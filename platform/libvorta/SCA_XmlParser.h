// XML parser switches: whether an element may repeat under one parent and
// whether bare double quotes in values are accepted.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_XmlParser : public SCA_Object {
public:
    SCA_XmlParser() { m_status = 1; }

    SCA_RECORD_VALUE(int, AllowDuplicateElements, m_allowDuplicateElements)
    SCA_RECORD_VALUE(int, EnableBlindDQ, m_enableBlindDQ)

private:
    int m_allowDuplicateElements = 0;
    int m_enableBlindDQ = 0;
};
