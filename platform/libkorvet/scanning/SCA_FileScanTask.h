// One input of a directory scan: a directory to walk (type 0) or a single
// file (type 1), by its absolute path.
#pragma once

#include "SCA_Object.h"

#include <string>

constexpr SCA_ULONG SCA_SCAN_INPUT_DIR = 0;
constexpr SCA_ULONG SCA_SCAN_INPUT_FILE = 1;

class SCA_FileScanTask : public SCA_Object {
public:
    SCA_FileScanTask(const char* path, SCA_ULONG inputType) : m_path(path ? path : ""), m_inputType(inputType)
    {
        m_status = 1;
    }

    const char* GetPath() const { return m_path.c_str(); }
    SCA_ULONG GetInputType() const { return m_inputType; }

private:
    std::string m_path;
    SCA_ULONG m_inputType;
};
